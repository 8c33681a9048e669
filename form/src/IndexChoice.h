// The index a form's data set is ordered by: the names a user may choose from, and the change.
// The platform's data sets name their index in each family's own way; this is the one place
// the form tells the families apart.
#pragma once

#include <quorvel/db/DataSet.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qvform {

// The names of DataSet's index definitions, in the data set's order; none when it knows none.
std::vector<std::string> IndexNames(db::TDataSet& DataSet);

// What the user reads for the index Def: "Primary key (ID)" for a primary key, else its name and
// its fields, "BY_NAME (LAST_NAME, FIRST_NAME)", descending fields marked; never only an
// engine's internal name.
std::string IndexLabel(const db::TIndexDef& Def);

// The index to order DataSet by when the user asks for Field's order, Descending or not: one
// whose leading field is Field in that direction; empty when there is none.
std::string IndexLeadingWith(db::TDataSet& DataSet, const std::string& Field, bool Descending);
// Whether the leading field of the index Name is sorted descending.
bool LeadsDescending(db::TDataSet& DataSet, const std::string& Name);

// Whether DataSet knows a record's position and its record count cheaply (a data set held in
// memory: a client data set, an ADO client cursor), so that a scrollbar can show them exactly;
// an engine's keyed cursor counts with a query instead.
bool KnowsPositions(db::TDataSet& DataSet);

// DataSet's records as its engine estimates them without counting them (an InterBase table,
// from its indexes' statistics and key range), or -1 where it cannot and a count must tell.
int64_t EstimatedRecordCount(db::TDataSet& DataSet);

// Orders DataSet by the index Name (of IndexNames). Raises EDatabaseError naming the index
// when the data set has no such index, or the data set when its family chooses no index.
void UseIndex(db::TDataSet& DataSet, const std::string& Name);

} // namespace qvform
