// Reading and writing client data set files (the format of FORMAT.md).
#pragma once

#include "ClientData.h"

#include <quorvel/db/FieldDef.h>
#include <quorvel/db/IndexDefs.h>

#include <memory>
#include <string>
#include <vector>

namespace cds {

// What a file holds, read whole and checked: the structure, index definitions, choice of index
// and the records with their indexes built.
struct TClientFile {
  db::TFieldDefs FieldDefs;             // the records' structure
  std::vector<db::TIndexDef> IndexDefs; // the index definitions
  std::string IndexName;                // the chosen defined index, or empty
  std::string IndexFieldNames;          // the chosen field list, or empty
  std::unique_ptr<TClientData> Data;    // the records and their built indexes
};

// Reads FileName: the records staged straight into their slots, each stored index order taken
// once checked against them, every other index built. Raises EClientFileError naming the
// file: with Offset -1 when it cannot be opened or read, else with the byte where a damaged or
// truncated file broke (a stored order that is not a key order of the records included).
TClientFile ReadClientFile(const std::string& FileName);

// Writes the file for the given structure, definitions, choice, Data's records in natural
// order and the orders of its indexes that the definitions describe, replacing FileName whole
// (FileAccess.h: a private temporary file, renamed over it; mode and owner kept). Raises
// EClientFileError (Offset -1) naming the file when it cannot be written; FileName is then
// untouched.
void WriteClientFile(const std::string& FileName, const db::TFieldDefs& FieldDefs,
                     const std::vector<db::TIndexDef>& IndexDefs, const std::string& IndexName,
                     const std::string& IndexFieldNames, const TClientData& Data);

} // namespace cds
