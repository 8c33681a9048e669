// What the examples share: a handful of customers to put into each family's table, a find
// panel search as an end user runs it (type key values, ask for the exact or the nearest
// record, see the record), and a scratch folder that goes away with the program.
#pragma once

#include <quorvel/Quorvel7/Qvlset.h>
#include <quorvel/db/DataSet.h>
#include <quorvel/vcl/Component.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace examples {

struct TCustomer {
  int Id;            // ID
  const char* Last;  // LAST_NAME
  const char* First; // FIRST_NAME
  const char* City;  // CITY
};

// The table every example makes: CUSTOMERS, with an index BY_NAME on LAST_NAME;FIRST_NAME.
inline constexpr TCustomer Customers[] = {
    {1, "Andersen", "Lene", "Aarhus"}, {2, "Müller", "Jörg", "Zürich"},
    {3, "Müller", "Karl", "Bern"},     {4, "Nowak", "Piotr", "Kraków"},
    {5, "Rossi", "Giulia", "Torino"},  {6, "Straße", "Uwe", "Kassel"},
};

// Types Keys into Panel's key fields (last name, then first name), as the user would, runs the
// exact search (or the nearest one) and prints what the panel's data set stands on. Answers
// whether a record was found; a nearest search always lands on one when there are records.
inline bool Search(Qvlset::TDBCustomFindPanel& Panel, db::TDataSet& Customers, bool Exact,
                   const std::vector<const char*>& Keys) {
  Panel.ClearKeys();
  std::string typed;
  int position = 0;
  for (const char* key : Keys) {
    Panel.SetKeyText(position++, key);
    typed += (typed.empty() ? "" : ", ") + std::string(key);
  }
  const bool found = Exact ? Panel.FindKey() : (Panel.FindNearest(), !Customers.IsEmpty());
  if (!found) {
    std::printf("  %-8s %-16s -> not found\n", Exact ? "exact" : "nearest", typed.c_str());
    return false;
  }
  std::printf("  %-8s %-16s -> #%s %s, %s (%s)\n", Exact ? "exact" : "nearest", typed.c_str(),
              Customers.FieldByName("ID").AsString().c_str(),
              Customers.FieldByName("LAST_NAME").AsString().c_str(),
              Customers.FieldByName("FIRST_NAME").AsString().c_str(),
              Customers.FieldByName("CITY").AsString().c_str());
  return true;
}

// One search: exact or nearest, with the key values typed into the panel.
struct TSearch {
  bool Exact;                    // FindKey when true, FindNearest when false
  std::vector<const char*> Keys; // last name, then first name
};

// A form with a find panel of class TPanel bound to Customers: prints Title, then runs each of
// Searches through the panel as the user would.
template <class TPanel>
void SearchWithPanel(db::TDataSet& Customers, const std::string& Title,
                     std::initializer_list<TSearch> Searches) {
  vcl::TComponent form(nullptr);
  auto* panel = new TPanel(&form); // the form owns it
  panel->SetDataSet(&Customers);
  std::printf("%s\n", Title.c_str());
  for (const TSearch& search : Searches)
    Search(*panel, Customers, search.Exact, search.Keys);
}

// A fresh folder of the program's own in the system's temporary folder, removed with
// everything in it when the object goes.
class TScratchFolder {
public:
  TScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-example-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::filesystem::filesystem_error("cannot make a temporary folder", pattern,
                                              std::error_code(errno, std::generic_category()));
    Path_ = pattern;
  }
  ~TScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path_, ignored);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  const std::filesystem::path& Path() const noexcept { return Path_; }

private:
  std::filesystem::path Path_; // the folder
};

// The file an example works on: the one its command line names, else Name in a scratch folder
// that goes with the object.
class TExampleFile {
public:
  TExampleFile(int Argc, char** Argv, const char* Name) {
    if (Argc > 1) {
      Path_ = Argv[1];
      return;
    }
    Scratch_ = std::make_unique<TScratchFolder>();
    Path_ = (Scratch_->Path() / Name).string();
  }

  const std::string& Path() const noexcept { return Path_; }
  bool Exists() const { return std::filesystem::exists(Path_); }

private:
  std::unique_ptr<TScratchFolder> Scratch_; // when the command line names no file
  std::string Path_;                        // the file
};

} // namespace examples
