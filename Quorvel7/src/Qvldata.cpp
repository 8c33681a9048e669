// The registered data-access families: a few slots of constant-initialized atomics, so that
// loading the base module runs nothing and an abort on another thread reads them safely. An
// abort in flight holds the family's module: taking a family out waits for it.
#include <quorvel/Quorvel7/Qvldata.h>

#include <quorvel/db/DatabaseError.h>
#include <quorvel/rtl/Message.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <mutex>

namespace Qvldata {

namespace {

// One slot per family a process may hold at once; a free slot is null.
constinit std::array<std::atomic<const TDatabaseFamily*>, 8> Families{};
// Held while AbortServerWork calls into families and while one is taken out, so that no abort
// runs in a module being unloaded.
constinit std::mutex AbortLock;

} // namespace

bool IsServerName(const std::string& Database) noexcept {
  const size_t colon = Database.find(':');
  if (colon == std::string::npos || colon == 0)
    return false;
  const std::string_view prefix = std::string_view(Database).substr(0, colon);
  const size_t slash = prefix.find('/');
  if (slash == std::string::npos)
    return true; // host:path
  // host/port:path
  const std::string_view port = prefix.substr(slash + 1);
  return slash > 0 && !port.empty() &&
         std::all_of(port.begin(), port.end(), [](char C) { return C >= '0' && C <= '9'; });
}

bool IsConnectionString(const std::string& Database) noexcept {
  const size_t equals = Database.find('=');
  if (equals == std::string::npos || equals == 0)
    return false;
  return std::all_of(
      Database.begin(), Database.begin() + static_cast<std::ptrdiff_t>(equals),
      [](char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == ' '; });
}

std::vector<std::string> DefinedFieldNames(const db::TDataSet& DataSet) {
  std::vector<std::string> names;
  for (const db::TFieldDef& def : DataSet.FieldDefs())
    names.push_back(def.Name);
  return names;
}

TUserDatabase::~TUserDatabase() = default;

void RegisterDatabaseFamily(const TDatabaseFamily& Family) {
  if (const TDatabaseFamily* known = FindDatabaseFamily(Family.Name); known != nullptr) {
    if (known == &Family)
      return;
    throw db::EDatabaseError("data-access family " + rtl::Quoted(Family.Name) +
                             " is registered already");
  }
  for (std::atomic<const TDatabaseFamily*>& slot : Families) {
    const TDatabaseFamily* expected = nullptr;
    if (slot.compare_exchange_strong(expected, &Family))
      return;
  }
  throw db::EDatabaseError("no room to register the data-access family " +
                           rtl::Quoted(Family.Name));
}

void UnregisterDatabaseFamily(const TDatabaseFamily& Family) noexcept {
  const std::lock_guard<std::mutex> held(AbortLock);
  for (std::atomic<const TDatabaseFamily*>& slot : Families) {
    const TDatabaseFamily* expected = &Family;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

const TDatabaseFamily* FindDatabaseFamily(std::string_view Name) noexcept {
  for (const std::atomic<const TDatabaseFamily*>& slot : Families)
    if (const TDatabaseFamily* family = slot.load(); family != nullptr && family->Name == Name)
      return family;
  return nullptr;
}

void AbortServerWork() noexcept {
  const std::lock_guard<std::mutex> held(AbortLock);
  for (const std::atomic<const TDatabaseFamily*>& slot : Families)
    if (const TDatabaseFamily* family = slot.load(); family != nullptr && family->AbortServerWork)
      family->AbortServerWork();
}

} // namespace Qvldata
