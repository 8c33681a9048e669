// The client data set family's sample customers: a client data set file.
#include "SampleCustomers.h"
#include "SampleMaking.h"

#include <quorvel/clientdata/ClientDataSet.h>

namespace samples {

namespace {

// ---- client data sets: records in memory, kept in a client data set file between runs

class TClientSample final : public TSample {
public:
  TClientSample(const std::string& FileName, bool Create) : TSample(FileName, Create) {
    if (Create)
      CreateCustomers();
    else
      Table_.LoadFromFile(FileName);
    Table_.SetIndexName(ByNameIndex);
    Table_.First();
  }
  ~TClientSample() override { Table_.Close(); }

  db::TDataSet& DataSet() noexcept override { return Table_; }

private:
  // Fills the data set with the customers and the index (case-insensitive on LAST_NAME), then
  // saves it; the file is written beside its place first, so a failure leaves none.
  void CreateCustomers() {
    Table_.FieldDefs().Add("ID", db::TFieldType::ftInteger, 0, true);
    Table_.FieldDefs().Add("LAST_NAME", db::TFieldType::ftString, 30);
    Table_.FieldDefs().Add("FIRST_NAME", db::TFieldType::ftString, 30);
    Table_.FieldDefs().Add("CITY", db::TFieldType::ftString, 30);
    Table_.CreateDataSet();
    Table_.AddIndex(ByNameIndex, "LAST_NAME;FIRST_NAME", {}, {}, "LAST_NAME");
    int32_t id = 1;
    for (const TCustomer& c : Customers()) {
      Table_.Append();
      Table_.FieldByName("ID").SetValue(rtl::Variant(id++));
      Table_.FieldByName("LAST_NAME").SetValue(rtl::Variant(c.Last));
      Table_.FieldByName("FIRST_NAME").SetValue(rtl::Variant(c.First));
      Table_.FieldByName("CITY").SetValue(rtl::Variant(c.City));
      Table_.Post();
    }
    Table_.SaveToFile(FileName());
  }

  cds::TClientDataSet Table_{nullptr}; // the customers, ordered by BY_NAME
};

} // namespace

std::unique_ptr<TSample> OpenClientSample(const std::string& FileName) {
  return OpenSampleWith(TSampleFamily::Client, FileName,
                        [](const std::string& File, bool Create) -> std::unique_ptr<TSample> {
                          return std::make_unique<TClientSample>(File, Create);
                        });
}

} // namespace samples
