// ModuleCycle beside its floor DlopenFloor. ModuleCycle loads the add-on modules through the
// module runtime (with its checks), initializes them, calls their Register, finalizes and
// unloads them; DlopenFloor opens and closes the same files with the system loader alone. The
// modules are copies no other part of the program maps, so both really map and unmap them;
// the libraries they require are mapped already, as in the host.
#include <quorvel/Quorvel7/Unit.h>
#include <quorvel/ado/Unit.h>
#include <quorvel/clientdata/Unit.h>
#include <quorvel/db/Unit.h>
#include <quorvel/interbase/Unit.h>
#include <quorvel/rtl/Module.h>
#include <quorvel/vcl/Palette.h>

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The module copies, in the order the host loads them.
std::vector<std::string> ModuleCopies() {
  std::vector<std::string> files;
  std::istringstream names(QV_BENCH_MODULES);
  for (std::string name; std::getline(names, name, ',');)
    files.push_back(std::string(QV_BENCH_MODULE_DIR) + "/" + rtl::ModuleFileName(name));
  return files;
}

// The units of the libraries the modules require. Naming them keeps those libraries linked
// into the program (the linker drops a library nothing refers to), so neither case maps them.
const rtl::TUnit* const RequiredUnits[] = {&rtl::RtlUnit,      &vcl::VclUnit, &db::DbUnit,
                                           &ib::IBUnit,        &ado::AdoUnit, &cds::ClientDataUnit,
                                           &Qvlset::QvlsetUnit};

void DlopenFloor(benchmark::State& State) {
  benchmark::DoNotOptimize(RequiredUnits);
  const std::vector<std::string> files = ModuleCopies();
  std::vector<void*> libraries(files.size());
  for (auto _ : State) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      libraries[i] = dlopen(files[i].c_str(), RTLD_NOW | RTLD_LOCAL);
      if (libraries[i] == nullptr) {
        State.SkipWithError(dlerror());
        return;
      }
    }
    for (std::size_t i = files.size(); i-- > 0;)
      dlclose(libraries[i]);
  }
  State.counters["modules"] = static_cast<double>(files.size());
}

void ModuleCycle(benchmark::State& State) {
  const std::vector<std::string> files = ModuleCopies();
  std::vector<rtl::TModuleHandle> modules;
  modules.reserve(files.size());
  for (auto _ : State) {
    for (const std::string& file : files)
      modules.push_back(rtl::LoadModule(file));
    for (const rtl::TModuleHandle& module : modules)
      module->Initialize();
    for (const rtl::TModuleHandle& module : modules)
      module->Register();
    for (auto it = modules.rbegin(); it != modules.rend(); ++it)
      (*it)->Finalize();
    while (!modules.empty())
      modules.pop_back();
  }
  State.counters["modules"] = static_cast<double>(files.size());
}

} // namespace

BENCHMARK(DlopenFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModuleCycle)->Unit(benchmark::kMicrosecond);
