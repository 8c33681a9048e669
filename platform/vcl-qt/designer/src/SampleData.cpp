// The design-time sample data set.
#include "SampleData.h"

#include <quorvel/clientdata/ClientDataSet.h>

namespace qvdesigner {

// Builds an in-memory data set, defining its fields before creating it and its index before
// selecting that by name; the caller owns the result.
std::unique_ptr<db::TDataSet> MakeSampleData() {
  auto sample = std::make_unique<cds::TClientDataSet>(nullptr);
  sample->SetName("Sample");
  sample->FieldDefs().Add("NAME", db::TFieldType::ftString, 20);
  sample->FieldDefs().Add("CITY", db::TFieldType::ftString, 16);
  sample->CreateDataSet();
  sample->AddIndex("BY_NAME", "NAME;CITY", {}, {}, "NAME");
  sample->SetIndexName("BY_NAME");
  return sample;
}

} // namespace qvdesigner
