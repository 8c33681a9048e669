// The data set a find panel shows at design time: a few sample fields in memory, ordered by an
// index on two of them, so that the panel's face has its boxes on the form being designed.
#pragma once

#include <quorvel/db/DataSet.h>

#include <memory>

namespace qvdesigner {

// A new open client data set with the fields NAME and CITY and the current index BY_NAME on
// both, holding no record.
std::unique_ptr<db::TDataSet> MakeSampleData();

} // namespace qvdesigner
