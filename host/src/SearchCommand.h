// qvhost's search command: loads one add-on module, starts it and has it register, takes its
// find panel (or find dialog) from the palette page "QV Addition", creates it through its class
// reference, binds it to the sample customers of the module's family, types the key values
// into it as an end user would, runs an exact or a nearest search and prints the record found.
// The host knows the components only as the base module's classes.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace host {

struct TSearchOptions {
  std::string Module;              // module name or path, as for the palette command
  bool Dialog = false;             // search through the module's find dialog, not its panel
  bool Nearest = false;            // FindNearest instead of FindKey
  std::string Database;            // the sample file; empty: the family's default file
  std::vector<std::string> Values; // the texts typed into the key fields, in index order
};

// Runs the search command for Options and writes to Out a line "created PATH" when it made the
// sample file, then "found: #ID LAST, FIRST (CITY)" or "not found". Answers true when a record
// was found. The component is freed, the sample file closed and the module finalized and
// unloaded on every path. Raises rtl::EPackageError naming the file for a module the loader
// refuses; EHostError naming the module when it serves no family the host has sample customers
// for, registers no panel (or dialog) on the page, or is given more values than its index has
// fields (naming the index and both counts); samples::ESampleError naming the file when the
// sample cannot be made or opened; and EHostError naming the module and the file, followed by
// the platform's or the module's own message (which names the field and the value), for every
// failure of the search itself. What a unit's start-up or Register raises arrives unchanged.
bool RunSearch(const TSearchOptions& Options, std::ostream& Out);

} // namespace host
