// Helpers shared by the client data set tests: a fresh temporary folder per test, and reading a
// data set's records back in its current order.
#pragma once

#include "clientdata/ClientDataSet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace cdstest {

// A folder made fresh for one test and removed with everything in it afterwards. Its name
// holds a space and a non-ASCII letter, so that every path the tests use does too.
class TTempFolder {
public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv cds-dätä-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a temporary folder");
    Path_ = pattern;
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path_, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  std::string File(const std::string& Name) const { return (Path_ / Name).string(); }

private:
  std::filesystem::path Path_; // the folder
};

// The values of field Name over every record, in the data set's current order, as display
// text ("'a'", "3", "Null"); the cursor ends on the last record.
inline std::vector<std::string> Column(db::TDataSet& DataSet, const std::string& Name) {
  std::vector<std::string> values;
  db::TField& field = DataSet.FieldByName(Name);
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
    values.push_back(field.Value().ToDisplay());
  return values;
}

// Appends and posts one record whose fields take Values in field order.
inline void AppendRecord(db::TDataSet& DataSet, const std::vector<rtl::Variant>& Values) {
  DataSet.Append();
  for (size_t i = 0; i < Values.size(); ++i)
    DataSet.Fields(static_cast<int>(i)).SetValue(Values[i]);
  DataSet.Post();
}

} // namespace cdstest
