// Helpers shared by the client data set tests: a fresh temporary folder per test, reading a
// data set's records back in its current order, and a process where no thread can start.
#pragma once

#include "support/TempFolder.h"

#include <quorvel/clientdata/ClientDataSet.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace cdstest {

using TTempFolder = qvtest::TTempFolder;

// The values of field Name over every record, in the data set's current order, as display
// text ("'a'", "3", "Null"), a string whole; the cursor ends on the last record.
inline std::vector<std::string> Column(db::TDataSet& DataSet, const std::string& Name) {
  std::vector<std::string> values;
  db::TField& field = DataSet.FieldByName(Name);
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
    const rtl::Variant value = field.Value();
    values.push_back(value.VarType() == rtl::TVarType::String ? "'" + value.AsString() + "'"
                                                              : value.ToDisplay());
  }
  return values;
}

// Appends and posts one record whose fields take Values in field order.
inline void AppendRecord(db::TDataSet& DataSet, const std::vector<rtl::Variant>& Values) {
  DataSet.Append();
  for (size_t i = 0; i < Values.size(); ++i)
    DataSet.Fields(static_cast<int>(i)).SetValue(Values[i]);
  DataSet.Post();
}

// While it lives, no new thread of the process can start: each asks for a stack too large to
// map.
class TNoNewThreads {
public:
  TNoNewThreads() {
    pthread_getattr_default_np(&Before_);
    pthread_attr_init(&Huge_);
    pthread_attr_setstacksize(&Huge_, size_t{1} << 42);
    Active_ = pthread_setattr_default_np(&Huge_) == 0;
  }
  ~TNoNewThreads() {
    pthread_setattr_default_np(&Before_);
    pthread_attr_destroy(&Huge_);
    pthread_attr_destroy(&Before_);
  }
  TNoNewThreads(const TNoNewThreads&) = delete;
  TNoNewThreads& operator=(const TNoNewThreads&) = delete;
  // False when the default could not be changed, and threads still start.
  bool Active() const noexcept { return Active_; }

private:
  pthread_attr_t Before_, Huge_;
  bool Active_ = false;
};

} // namespace cdstest
