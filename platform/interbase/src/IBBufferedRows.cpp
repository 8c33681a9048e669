// The buffered rows: a statement data set's one run of its statement as a record source (see
// IBRecordSource.h).
#include "IBRecordSource.h"

#include "IBCollatedScan.h"

namespace ib {

TIBRecordSource::~TIBRecordSource() = default;

// Reaches the buffer's hooks of TIBCustomDataSet through the data set, whose friend it is; its
// searches compare text as the column's collation does where one decides (IBCollatedScan.h).
class TIBBufferedRows : public TIBRecordSource {
public:
  explicit TIBBufferedRows(TIBStatementDataSet& DataSet) : DataSet_(DataSet), Scan_(DataSet) {}

  bool Keyed() const noexcept override { return false; }
  std::string StatementText() override { return DataSet_.StatementText(); }
  void BindParams(client::TStatement& Statement) override { DataSet_.BindParams(Statement); }
  bool RowsGoOn() override { return false; }

  bool First() override { return DataSet_.TIBCustomDataSet::InternalFirst(); }
  bool Last() override { return DataSet_.TIBCustomDataSet::InternalLast(); }
  bool Prior() override { return DataSet_.TIBCustomDataSet::InternalPrior(); }
  int64_t RecNo() override { return DataSet_.TIBCustomDataSet::InternalRecNo(); }
  int64_t RecordCount() override { return DataSet_.TIBCustomDataSet::InternalRecordCount(); }
  db::TBookmark Bookmark() override { return DataSet_.TIBCustomDataSet::InternalGetBookmark(); }
  bool GotoBookmark(const db::TBookmark& Bookmark) override {
    return DataSet_.TIBCustomDataSet::InternalGotoBookmark(Bookmark);
  }
  bool Locate(const db::TKeyMatcher& Matcher) override { return Scan_.Locate(Matcher); }
  bool LocateNearest(const std::vector<TNearestKey>& Keys) override { return Scan_.Nearest(Keys); }

private:
  TIBStatementDataSet& DataSet_;
  TIBCollatedScan Scan_;
};

std::unique_ptr<TIBRecordSource> MakeBufferedRows(TIBStatementDataSet& DataSet) {
  return std::make_unique<TIBBufferedRows>(DataSet);
}

} // namespace ib
