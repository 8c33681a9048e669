// The client data set family's user database: one table in a client data set file.
#include "HostFamily.h"
#include "SampleCustomers.h"

#include <quorvel/clientdata/ClientDataSet.h>

#include <filesystem>

namespace hostfamily {

namespace {

// Serves a client data set file as a database with exactly one table. Connect only stores the
// path; BindTable reads the file into Table_, so it comes before FieldNames, OpenTable and
// DataSet, which all work on those loaded records.
class TClientUserDatabase final : public Qvldata::TUserDatabase {
public:
  explicit TClientUserDatabase(const Qvldata::TConnectOptions& Options)
      : TUserDatabase(Options.Database), File_(Options.Database) {}
  ~TClientUserDatabase() override { Table_.Close(); }

  std::vector<std::string> TableNames() override {
    // The table is named after the file: "/data/customers.cds" gives "customers".
    return {std::filesystem::path(File_).stem().string()};
  }
  void BindTable(const std::string& Table) override {
    Table_.LoadFromFile(File_);
    // Qualified because this class's own Table_, the data set, hides the base's member of that
    // name.
    TUserDatabase::Table_ = Table;
  }
  std::vector<std::string> FieldNames() override { return Qvldata::DefinedFieldNames(Table_); }
  bool OrdersByAnyFields() const noexcept override { return true; }
  void OpenTable(const std::string& Index, const std::string& IndexFields) override {
    Qvldata::OrderBy(Table_, Index, IndexFields);
    Table_.First();
  }
  db::TDataSet& DataSet() noexcept override { return Table_; }
  db::TIndexDefs& IndexDefs() noexcept override { return Table_.IndexDefs(); }

private:
  std::string File_;
  cds::TClientDataSet Table_{nullptr};
};

std::unique_ptr<Qvldata::TUserDatabase> Connect(const Qvldata::TConnectOptions& Options) {
  return std::make_unique<TClientUserDatabase>(Options);
}

// True when this call made the file, false when it was already there; the sample closes again
// before the return.
bool MakeSample(const std::string& FileName) {
  return samples::OpenClientSample(FileName)->Created();
}

} // namespace

constinit const Qvldata::TDatabaseFamily ClientDatabases{"clientdata", &Connect, nullptr,
                                                         &MakeSample, nullptr};

} // namespace hostfamily
