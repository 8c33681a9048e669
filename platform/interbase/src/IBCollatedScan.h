// Searches of an open statement data set's buffer that compare text as the engine's Unicode
// collation of its column does (IBCollation.h): text searched without case in a column of
// UNICODE_CI or UNICODE_CI_AI, and text searched by case in one of UNICODE. Equal and starting
// with the key (STARTING WITH, the last located field only) are as the collation says, and so
// is the nearest search's order; everything else compares as the platform does. Each record
// source scans with one of these where the engine does not answer.
#pragma once

#include <quorvel/interbase/IBQuery.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ib {

class TIBCollation;

class TIBCollatedScan {
public:
  explicit TIBCollatedScan(TIBStatementDataSet& DataSet);
  TIBCollatedScan(const TIBCollatedScan&) = delete;
  TIBCollatedScan& operator=(const TIBCollatedScan&) = delete;
  ~TIBCollatedScan();

  // Takes the table or view column each field comes from as the data set's statement describes
  // it now (a record source whose statement changes calls it while the data set's own is
  // described); otherwise that is taken at the first search.
  void DescribeFields();
  // The collation field Field's values compare by when searched without case
  // (CaseInsensitive) or by case: its column's, as the engine's metadata tells (read once per
  // relation), where it ignores case or keeps it alike; null for text the platform compares.
  const TIBCollation* Collation(int Field, bool CaseInsensitive);
  // True when a collation decides some part of Matcher (or field of Keys).
  bool Decides(const db::TKeyMatcher& Matcher);
  bool Decides(const std::vector<TNearestKey>& Keys);

  // Locate over the buffer from its first row, fetching on as it runs out of rows: the first
  // row Matcher accepts becomes current (true); none leaves the cursor where it was (false).
  bool Locate(const db::TKeyMatcher& Matcher);
  // The nearest search over every row the buffer holds from its first one on (all fetched):
  // goes to the first row whose key is the least not below Keys (to the last record when every
  // one is below) and answers true. False, moving nothing, where no collation decides a field
  // and where a key is beyond what its field holds (longer text, more places). Raises the
  // field's rtl::EConvertError for a key its type cannot hold.
  bool Nearest(const std::vector<TNearestKey>& Keys);

private:
  TIBStatementDataSet& DataSet_;
  bool Described_ = false;
  std::vector<std::pair<std::string, std::string>> Columns_; // per field: relation, column
  std::map<int, std::unique_ptr<TIBCollation>> Collations_;  // by field, once asked
  std::map<std::string, std::vector<TIBStatementDataSet::TColumnFacts>> Relations_;
};

} // namespace ib
