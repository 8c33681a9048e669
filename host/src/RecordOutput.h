// The record a search found, written as text (column names and values, aligned), JSON (typed
// values: numbers as numbers, Null as null, dates in ISO 8601) or CSV (a header and one row).
#pragma once

#include <quorvel/db/Field.h>

#include <ostream>
#include <string>
#include <vector>

namespace host {

enum class TOutputFormat { Text, Json, Csv };

// Reads "text", "json" or "csv"; raises EUsageError naming Text otherwise.
TOutputFormat ParseOutputFormat(const std::string& Text);

// What a search answers, for the writers.
struct TSearchResult {
  bool Found = false;                    // a record was found
  std::string Table;                     // the table searched
  std::string Index;                     // the index searched (its fields when it has no name)
  std::vector<const db::TField*> Fields; // the columns to show, of the current record
};

// The fields of DataSet that Columns names ("A;B", names matched as FieldByName does), or
// every field when Columns is empty. Raises EUsageError naming a column the table lacks, with
// suggestions and the valid names.
std::vector<const db::TField*> ChooseColumns(const db::TDataSet& DataSet,
                                             const std::string& Columns);

// Writes Result in Format to Out. Text: "not found", or one line per field "NAME  value" with
// the names padded to one width (Null as "(null)"), names in bold when Colour. JSON: one object
// {"found", "table", "index", "record"} with "record" null when nothing was found. CSV: the
// header line, then the record's line when found (Null as an empty field). Text that is not
// valid UTF-8 is written with replacement characters in JSON.
void WriteResult(std::ostream& Out, TOutputFormat Format, const TSearchResult& Result, bool Colour);

// The field's value as ISO 8601 for dates and times ("2024-02-29", "13:05:00",
// "2024-02-29T13:05:00.250"), as AsString otherwise.
std::string FieldText(const db::TField& Field);

} // namespace host
