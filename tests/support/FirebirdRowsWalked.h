// What the Firebird engine counts of an attachment's reads, for tests that check that an
// operation reads no table through (a count, a search without an index) or few rows of an
// index: the rows read by walking a table, and through an index, from the engine's monitoring
// tables.
#pragma once

#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBQuery.h>

#include <cstdint>
#include <string>

namespace qvtest {

// The count Stat (a column of MON$RECORD_STATS, written here) of Database's attachment so far;
// read in a transaction of its own (the engine's monitoring snapshot lasts as long as one).
inline int64_t FirebirdRecordStat(ib::TIBDatabase& Database, const char* Stat) {
  ib::TIBTransaction look(nullptr);
  look.SetDefaultDatabase(&Database);
  ib::TIBQuery query(nullptr);
  query.SetDatabase(&Database);
  query.SetTransaction(&look);
  query.SetSQL(std::string("SELECT r.") + Stat +
               " FROM MON$ATTACHMENTS a JOIN MON$RECORD_STATS r "
               "ON r.MON$STAT_ID = a.MON$STAT_ID WHERE a.MON$ATTACHMENT_ID = "
               "CURRENT_CONNECTION");
  query.Open();
  const int64_t rows = query.Fields(0).AsLargeInt();
  query.Close();
  look.Commit();
  return rows;
}

// The rows Database's attachment has read by walking a table, not an index, so far.
inline int64_t FirebirdRowsWalked(ib::TIBDatabase& Database) {
  return FirebirdRecordStat(Database, "MON$RECORD_SEQ_READS");
}

// The rows Database's attachment has read through an index so far.
inline int64_t FirebirdIndexReads(ib::TIBDatabase& Database) {
  return FirebirdRecordStat(Database, "MON$RECORD_IDX_READS");
}

} // namespace qvtest
