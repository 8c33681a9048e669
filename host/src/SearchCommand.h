// qvhost's search command: loads one add-on module, starts it and has it register, takes its
// find panel (or find dialog) from the palette page "QV Addition", creates it through its class
// reference, binds it to a table of the user's database (or of the sample customers), types
// the key values into it as an end user would, runs an exact or a nearest search and writes
// the record found. The host knows the components only as the base module's classes.
#pragma once

#include "RecordOutput.h"
#include "UserDatabase.h"

#include <ostream>
#include <string>
#include <vector>

namespace host {

struct TSearchOptions {
  std::string Module;              // module name or path (see FindModuleFile)
  bool Dialog = false;             // search through the module's find dialog, not its panel
  bool Nearest = false;            // FindNearest instead of FindKey
  TDatabaseOptions Database;       // what to open; no database: the family's sample file
  std::vector<std::string> Values; // the texts typed into the key fields, in index order
  std::string Columns;             // "A;B": the columns to show; empty: every column
  TOutputFormat Format = TOutputFormat::Text;
  bool Colour = false; // colour the text output
};

// The sample file of Family and its index, for a search or a description that names no
// database: Options with Database set to samples::DefaultFile and, when no index or index
// fields are given, Index set to BY_NAME. Raises EHostError naming the sample file, and the
// command that makes it, when it is not there.
TDatabaseOptions WithSampleDefaults(TFamily Family, TDatabaseOptions Options);

// Runs the search command for Options and writes the result to Out in Options.Format (see
// WriteResult). Answers true when a record was found. The component is freed, the database
// closed and the module finalized and unloaded on every path. Raises EModuleError naming the
// module when it cannot be found, loaded, started or registered, serves no family the host can
// open, or registers no panel (or dialog) on the page; EHostError naming the file when the
// database is not there (nothing is created); EUsageError naming the value and the byte offset
// when a value is not valid UTF-8 (before anything is opened), when the table, the index or a
// column is unknown or not given where a choice is needed, or more values are given than the index
// has fields (naming the index and both counts), or a value does not convert to its key field
// (naming the field and the value); and EHostError naming the module and the
// database, followed by the platform's or the module's own message (which names the field and
// the value), for every failure of the search itself. A long read shows a progress line on
// stderr when that is a terminal; Ctrl-C within a TInterruptScope raises EInterrupted with
// nothing written to Out.
bool RunSearch(const TSearchOptions& Options, std::ostream& Out);

} // namespace host
