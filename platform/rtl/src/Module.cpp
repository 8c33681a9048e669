// The module runtime: unit start-up and clean-up counted across modules, and the runtime's
// list of loaded modules. The loader itself is in ModuleLoader.cpp. The runtime's state is
// built on first use, never at load time, and it holds nothing once the last module is gone.
#include <quorvel/rtl/Module.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace rtl {

EPackageError::~EPackageError() = default;

namespace {

// One unit that is up, with the number of started modules using it.
struct TUnitUse {
  const TUnit* Unit; // the unit, in the image of the library defining it
  int Users;         // started modules listing it; the unit is cleaned up when this drops to 0
};

struct TRuntimeState {
  std::vector<TUnitUse> Units;                  // units that are up, in the order they started
  std::vector<const TModuleTable*> Initialized; // modules whose units are up
};

TRuntimeState& RuntimeState() {
  static TRuntimeState State;
  return State;
}

std::vector<TUnitUse>::iterator FindUse(const TUnit& Unit) {
  auto& units = RuntimeState().Units;
  return std::find_if(units.begin(), units.end(),
                      [&](const TUnitUse& Use) { return Use.Unit == &Unit; });
}

// Counts one more user of Unit, starting it first when it has none. When the start-up raises
// the unit stays down and uncounted.
void UseUnit(const TUnit& Unit) {
  auto it = FindUse(Unit);
  if (it != RuntimeState().Units.end()) {
    ++it->Users;
    return;
  }
  if (Unit.Startup != nullptr)
    Unit.Startup(); // may start further units itself, so no iterator is held across it
  RuntimeState().Units.push_back({&Unit, 1});
}

// Counts one user of Unit less and cleans it up when that was the last one. The unit counts
// as down even when its clean-up raises.
void ReleaseUnit(const TUnit& Unit) {
  auto it = FindUse(Unit);
  if (it == RuntimeState().Units.end() || --it->Users > 0)
    return;
  RuntimeState().Units.erase(it);
  if (Unit.Cleanup != nullptr)
    Unit.Cleanup();
}

} // namespace

bool UnitsInitialized(const TModuleTable& Table) noexcept {
  const auto& list = RuntimeState().Initialized;
  return std::find(list.begin(), list.end(), &Table) != list.end();
}

bool UnitStarted(const TUnit& Unit) noexcept {
  return FindUse(Unit) != RuntimeState().Units.end();
}

void InitializeUnits(const TModuleTable& Table) {
  if (UnitsInitialized(Table))
    return;
  std::size_t used = 0;
  try {
    for (; used < Table.Units.size(); ++used)
      if (Table.Units[used] != nullptr)
        UseUnit(*Table.Units[used]);
  } catch (...) {
    // Leave nothing of this start-up behind; the start-up's own failure is what the host sees.
    while (used > 0) {
      const TUnit* unit = Table.Units[--used];
      try {
        if (unit != nullptr)
          ReleaseUnit(*unit);
      } catch (...) {
      }
    }
    throw;
  }
  RuntimeState().Initialized.push_back(&Table);
}

void FinalizeUnits(const TModuleTable& Table) {
  auto& list = RuntimeState().Initialized;
  auto it = std::find(list.begin(), list.end(), &Table);
  if (it == list.end())
    return;
  list.erase(it);
  std::exception_ptr first;
  for (std::size_t i = Table.Units.size(); i-- > 0;) {
    try {
      if (Table.Units[i] != nullptr)
        ReleaseUnit(*Table.Units[i]);
    } catch (...) {
      if (!first)
        first = std::current_exception();
    }
  }
  if (first)
    std::rethrow_exception(first);
}

std::string ModuleFileName(std::string_view Name) {
  return "lib" + std::string(Name) + ".so";
}

std::vector<std::string> ModulePathFolders() {
  std::vector<std::string> folders;
  const char* path = std::getenv("QUORVEL_MODULE_PATH");
  if (path == nullptr)
    return folders;
  const std::string_view text = path;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(':', start), text.size());
    if (end > start)
      folders.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

std::string LibraryFileName(std::string_view Name) {
  const std::string file =
      Name.starts_with("Quorvel") ? std::string(Name) : QV_LIBRARY_PREFIX + std::string(Name);
  return "lib" + file + ".so." QV_LIBRARY_SOVERSION;
}

} // namespace rtl
