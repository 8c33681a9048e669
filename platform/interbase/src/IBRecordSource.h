// Where an open statement data set's records come from: one buffered run of its statement
// (the buffered rows), or windows of the rows' order on the engine (the keyed cursor,
// IBKeyedCursor.h). TIBStatementDataSet holds one source and drives it through this interface,
// so that each of its hooks is written once; the buffer under both is TIBCustomDataSet's.
#pragma once

#include <quorvel/interbase/IBQuery.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ib {

class TIBRecordSource {
public:
  virtual ~TIBRecordSource();

  // True for the keyed cursor.
  virtual bool Keyed() const noexcept = 0;
  // The text of the statement whose cursor fills the buffer, and its parameters' values handed
  // to Statement (prepared from that text) before it executes.
  virtual std::string StatementText() = 0;
  virtual void BindParams(client::TStatement& Statement) = 0;
  // The statement's cursor ended: true when the rows go on in another run of it (its
  // StatementText and BindParams then give that run), false at the end of the rows.
  virtual bool RowsGoOn() = 0;

  // The data set's hooks (db::TDataSet's, of the same names with "Internal"): each answers as
  // the hook does, and raises what the engine raises.
  virtual bool First() = 0;
  virtual bool Last() = 0;
  virtual bool Prior() = 0;
  virtual int64_t RecNo() = 0;
  virtual int64_t RecordCount() = 0;
  virtual db::TBookmark Bookmark() = 0;
  virtual bool GotoBookmark(const db::TBookmark& Bookmark) = 0;
  virtual bool Locate(const db::TKeyMatcher& Matcher) = 0;
  // The nearest search answered by the engine or by a collation's scan, on the open data set;
  // false where the caller scans as the platform compares (see
  // TIBStatementDataSet::LocateNearest).
  virtual bool LocateNearest(const std::vector<TNearestKey>& Keys) = 0;
};

// The rows of DataSet's own statement (its StatementText and BindParams), every fetched row
// kept: the buffer's moves and searches as TIBCustomDataSet has them.
std::unique_ptr<TIBRecordSource> MakeBufferedRows(TIBStatementDataSet& DataSet);

} // namespace ib
