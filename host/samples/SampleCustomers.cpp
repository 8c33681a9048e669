// The sample customers, where their files are kept, and the making of a file that every
// family's sample shares (the families' own files are IBSample.cpp, AdoSample.cpp and
// ClientSample.cpp).
#include "SampleCustomers.h"
#include "SampleMaking.h"

#include <quorvel/rtl/Message.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace samples {

namespace fs = std::filesystem;

namespace {

constexpr TCustomer CustomerList[] = {
    {"Andersen", "Lene", "Aarhus"}, {"Bauer", "Jonas", "Graz"},
    {"Ekström", "Ayşe", "Malmö"},   {"Dubois", "Claire", "Lyon"},
    {"Müller", "Jörg", "Zürich"},   {"Müller", "Karl", "Bern"},
    {"Nowak", "Piotr", "Kraków"},   {"O'Brien", "Siobhán", "Cork"},
    {"Rossi", "Giulia", "Torino"},  {"Straße", "Uwe", "Kassel"},
    {"Jansen", "Femke", "Utrecht"}, {"Lindqvist", "Åsa", "Göteborg"},
};

// Makes the folder that is to hold FileName; raises ESampleError naming both when it cannot.
void MakeFolderFor(const std::string& FileName) {
  const fs::path folder = fs::path(FileName).parent_path();
  if (folder.empty())
    return;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    throw ESampleError("cannot make the folder " + rtl::Quoted(folder.string()) +
                       " for the sample file " + rtl::Quoted(FileName) + ": " + error.message());
}

bool FileExists(const std::string& FileName) {
  std::error_code error;
  return fs::exists(FileName, error);
}

// Removes a half made file; a failure to do so is dropped, the making's own failure counts.
void RemoveQuietly(const std::string& FileName) noexcept {
  std::error_code error;
  fs::remove(FileName, error);
}

// The name a sample file is made under before it takes its own: hidden, beside it (so that the
// rename stays within one file system), and this process's own.
std::string MakingName(const std::string& FileName) {
  const fs::path path(FileName);
  return (path.parent_path() /
          ("." + path.filename().string() + "." + std::to_string(::getpid()) + ".partial"))
      .string();
}

} // namespace

TMaking::TMaking(std::string FileName)
    : FileName_(std::move(FileName)), Name_(MakingName(FileName_)) {
  RemoveQuietly(Name_); // a leftover of a dead process that had this process's number
}

TMaking::~TMaking() {
  if (!Published_)
    RemoveQuietly(Name_);
}

void TMaking::Publish() {
  if (std::rename(Name_.c_str(), FileName_.c_str()) != 0)
    throw ESampleError("cannot rename " + rtl::Quoted(Name_) + " to " + rtl::Quoted(FileName_) +
                       ": " + std::strerror(errno));
  Published_ = true;
}

ESampleError::~ESampleError() = default;
TSample::~TSample() = default;

std::span<const TCustomer> Customers() noexcept {
  return CustomerList;
}

const char* FamilyName(TSampleFamily Family) noexcept {
  switch (Family) {
  case TSampleFamily::InterBase:
    return "interbase";
  case TSampleFamily::Ado:
    return "ado";
  case TSampleFamily::Client:
    return "clientdata";
  }
  return "unknown";
}

fs::path DefaultFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && *data == '/')
    return fs::path(data) / "quorvel";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0')
    return fs::path(home) / ".local" / "share" / "quorvel";
  return fs::temp_directory_path() / "quorvel";
}

fs::path DefaultFile(TSampleFamily Family) {
  switch (Family) {
  case TSampleFamily::InterBase:
    return DefaultFolder() / "customers.fdb";
  case TSampleFamily::Ado:
    return DefaultFolder() / "customers.sqlite";
  case TSampleFamily::Client:
    break;
  }
  return DefaultFolder() / "customers.cds";
}

std::unique_ptr<TSample>
OpenSampleWith(TSampleFamily Family, const std::string& FileName,
               std::unique_ptr<TSample> (*Open)(const std::string& FileName, bool Create)) {
  const bool create = !FileExists(FileName);
  if (create)
    MakeFolderFor(FileName);
  try {
    return Open(FileName, create);
  } catch (const rtl::Exception& error) {
    throw ESampleError(std::string(create ? "cannot make" : "cannot open") + " the " +
                       FamilyName(Family) + " sample customers " + rtl::Quoted(FileName) + ": " +
                       error.Message());
  }
}

} // namespace samples
