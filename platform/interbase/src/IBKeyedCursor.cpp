// The keyed cursor of the data sets over statements: windows of the rows' order on the engine,
// the moves across them, bookmarks, Locate and the nearest search answered with keyed
// statements. What differs between a table and a query (where the rows come from, the order's
// columns and how each compares, what tells rows of an equal key apart) is the descendant's,
// given when it makes the cursor: the source, its parameters and the order (SetOrder).
#include "IBKeyedCursor.h"

#include "IBColumn.h"

#include "client/IBStatement.h"
#include "client/IBTransaction.h"
#include <quorvel/interbase/IBDatabase.h>
#include <quorvel/interbase/IBError.h>

#include <quorvel/db/Compare.h>
#include <quorvel/db/DatabaseError.h>
#include <quorvel/db/Field.h>
#include <quorvel/db/Keyset.h>
#include <quorvel/rtl/Strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace ib {

namespace {

// True when the engine, padding text with spaces, orders Text against every other value as the
// platform does: it neither ends with a space nor holds a character below the space.
bool PadsAsThePlatform(std::string_view Text) noexcept {
  return (Text.empty() || Text.back() != ' ') && std::all_of(Text.begin(), Text.end(), [](char C) {
           return static_cast<unsigned char>(C) >= 0x20;
         });
}

// True when A and B hold equal values, as the platform compares them (by case).
bool SameValues(const std::vector<rtl::Variant>& A, const std::vector<rtl::Variant>& B) {
  if (A.size() != B.size())
    return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (db::CompareValues(A[i], B[i], false) != 0)
      return false;
  return true;
}

// The types whose values the engine orders and compares as the platform does.
// True when A and B hold values of the same types, equal byte for byte where text.
bool SameTypedValues(const std::vector<rtl::Variant>& A, const std::vector<rtl::Variant>& B) {
  if (A.size() != B.size())
    return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i].VarType() != B[i].VarType() || db::CompareValues(A[i], B[i], false) != 0 ||
        (A[i].VarType() == rtl::TVarType::String && A[i].StringView() != B[i].StringView()))
      return false;
  return true;
}

bool ExactType(db::TFieldType Type) noexcept {
  using T = db::TFieldType;
  switch (Type) {
  case T::ftSmallint:
  case T::ftInteger:
  case T::ftLargeint:
  case T::ftWord:
  case T::ftFloat:
  case T::ftCurrency:
  case T::ftBCD:
  case T::ftDate:
  case T::ftTime:
  case T::ftDateTime:
    return true;
  default:
    return false;
  }
}

// True when the collation of key column K decides a search of text of it without case
// (CaseInsensitive) or by case: a Unicode collation that ignores case, or keeps it, alike.
bool CollationDecides(const TIBKeyedCursor::TKeyColumn& K, bool CaseInsensitive) noexcept {
  return CaseInsensitive ? K.IgnoresCase : K.KeepsCase;
}

// True when the engine's answer for part P of a Locate is the match, on key column K (Last:
// the last part), whose collation decides it (CollationDecides): the key text, a prefix only on
// the last part. Equal and "starts with" are then as that collation says.
bool CollationAnswers(const db::TKeyMatcher::Part& P, const TIBKeyedCursor::TKeyColumn& K,
                      bool Last) noexcept {
  return CollationDecides(K, P.CaseInsensitive) && db::IsStringType(P.DataType) &&
         P.Key.VarType() == rtl::TVarType::String && (!P.Partial || Last);
}

// True when Text is printable ASCII: characters that UNICODE_CI and UNICODE_CI_AI compare as
// the platform folds them, none of them ignorable.
bool PrintableAscii(std::string_view Text) noexcept {
  return std::all_of(Text.begin(), Text.end(), [](char C) { return C >= 0x20 && C < 0x7F; });
}

// For part P, decided by a collation (CollationAnswers) with a key of printable ASCII that does
// not end with a space, a prefix only without case, and Value, the first value the engine holds
// at or after the key in an ascending order: 1 when Value matches P as the collation says, 0
// when no value does, -1 when the platform cannot tell (Value is Null or not printable ASCII).
// A value that the collation holds equal to the key, or (without case) starting with it, comes
// before every value that differs from the key within the key's length, so the first value
// decides.
int FirstValueMatches(const db::TKeyMatcher::Part& P, const rtl::Variant& Value) {
  if (Value.VarType() != rtl::TVarType::String || !PrintableAscii(Value.StringView()))
    return -1;
  // By case, printable ASCII is equal as the collation says only where its bytes are.
  std::string value =
      P.CaseInsensitive ? rtl::FoldCase(Value.StringView()) : std::string(Value.StringView());
  const std::string_view key = P.CaseInsensitive ? P.FoldedKey : P.Key.StringView();
  if (P.Partial)
    return value.starts_with(key) ? 1 : 0;
  // The engine pads with spaces where it compares.
  value.erase(value.find_last_not_of(' ') + 1);
  return value == key ? 1 : 0;
}

// True when Plan (the engine's, as it writes it) sorts rows: "SORT (" somewhere in it.
bool PlanSorts(std::string_view Plan) noexcept {
  for (size_t at = Plan.find("SORT"); at != std::string_view::npos;
       at = Plan.find("SORT", at + 4)) {
    const bool wordStart = at == 0 || Plan[at - 1] == ' ' || Plan[at - 1] == '(';
    const size_t next = Plan.find_first_not_of(' ', at + 4);
    if (wordStart && next != std::string_view::npos && Plan[next] == '(')
      return true;
  }
  return false;
}

// SQL for Bound on the column written C, whose parameter (if any) is the key's value; Inclusive:
// the key's value itself in (a bound becomes >= or <=, after Null come Null and the values).
std::string BoundSql(const std::string& C, db::TKeyBound Bound, bool Inclusive) {
  switch (Bound) {
  case db::TKeyBound::Greater:
    return C + (Inclusive ? " >= ?" : " > ?");
  case db::TKeyBound::Less:
    return C + (Inclusive ? " <= ?" : " < ?");
  case db::TKeyBound::IsNull:
    return C + " IS NULL";
  case db::TKeyBound::NotNull:
    return Inclusive ? "1 = 1" : C + " IS NOT NULL";
  case db::TKeyBound::None:
    break;
  }
  return "1 = 1";
}

// True when Bound compares the column with the key's value (a parameter).
bool BoundTakesTheKey(db::TKeyBound Bound) noexcept {
  return Bound == db::TKeyBound::Greater || Bound == db::TKeyBound::Less;
}

// The rows a batch of the data set's buffer holds.
constexpr size_t BatchSize = TIBCustomDataSet::BatchSize;
// The rows a first Prior over a window's start opens the window before it: one step back costs
// the rows the new window reads up to the old start, so it reads few; a walk that keeps going
// back doubles them with each window, up to half a batch.
constexpr size_t FirstPriorRows = 16;
// The rows a window's first run asks for: a screen of a grid, or the row a search opens the
// window for, with its neighbours.
constexpr int64_t FirstRunRows = 32;

} // namespace

TIBKeyedCursor::TIBKeyedCursor(TIBStatementDataSet& DataSet, std::string Source,
                               std::vector<rtl::Variant> SourceParams)
    : DataSet_(DataSet), Source_(std::move(Source)), SourceParams_(std::move(SourceParams)),
      Scan_(DataSet) {
  // The columns the fields come from, while the statement is the data set's own.
  Scan_.DescribeFields();
}

TIBKeyedCursor::~TIBKeyedCursor() = default;

void TIBKeyedCursor::SetOrder(std::vector<TKeyColumn> Columns, std::vector<int> PrimaryFields) {
  Keys_ = std::move(Columns);
  Left_.reset();
  // The primary key's fields the key columns lack; none where the data set lacks one of them.
  PrimaryFields_.clear();
  if (std::find(PrimaryFields.begin(), PrimaryFields.end(), -1) == PrimaryFields.end())
    for (const int field : PrimaryFields)
      if (std::none_of(Keys_.begin(), Keys_.end(),
                       [&](const TKeyColumn& k) { return k.Field == field; }))
        PrimaryFields_.push_back(field);
  Window_.clear();
  AtLastKey_ = false;
  Ranges_.clear();
  RowsBefore_ = 0;
  StartRuns();
}

bool TIBKeyedCursor::WindowsRunIn(const TIBTransaction& Transaction) {
  return Transaction.ReadsSnapshot();
}

std::string TIBKeyedCursor::WindowSelect(bool Runs) {
  return Runs ? "SELECT FIRST ? SKIP ? *" : "SELECT *";
}

void TIBKeyedCursor::StartRuns() {
  RunRows_ = WindowsRunIn(DataSet_.ActiveTransaction()) ? FirstRunRows : 0;
  RunSkip_ = 0;
  Range_ = 0;
  RangeStart_ = 0;
}

bool TIBKeyedCursor::RowsGoOn() {
  // A run that gave fewer rows than it asked for was its range's last; in one snapshot the next
  // run starts exactly where the last one ended, and the next range where the last one did.
  const int64_t fetched = DataSet_.FetchedCount();
  const int64_t inRange = fetched - RangeStart_;
  if (RunRows_ > 0 && inRange - RunSkip_ >= RunRows_) {
    // A walk on past the first run: the rest, which the engine reads ahead as it sends them.
    RunSkip_ = inRange;
    RunRows_ = INT32_MAX;
  } else if (Range_ + 1 < Ranges_.size()) {
    // The next range, asked for what the first run still lacks, or the rest.
    ++Range_;
    RangeStart_ = fetched;
    RunSkip_ = 0;
    RunRows_ = fetched < FirstRunRows ? FirstRunRows - fetched : INT32_MAX;
  } else {
    return false;
  }
  if (DataSet_.StatementHook_)
    DataSet_.StatementHook_();
  return true;
}

TIBKeyedCursor::TKeyColumn
TIBKeyedCursor::MakeKeyColumn(std::string Sql, int Field, bool Descending,
                              const TIBStatementDataSet::TColumnFacts* Facts) {
  const db::TFieldType type = DataSet_.FieldDefs().Items(Field).DataType;
  TKeyColumn key{std::move(Sql), Field, Descending, ExactType(type), false, false};
  if (type == db::TFieldType::ftString && Facts != nullptr) {
    key.Exact = Facts->ExactText;
    key.IgnoresCase = !Facts->CaseCollation.empty();
    key.KeepsCase = Facts->Collation == "UNICODE";
  }
  return key;
}

std::string TIBKeyedCursor::From(std::vector<rtl::Variant>& Params) const {
  Params.insert(Params.end(), SourceParams_.begin(), SourceParams_.end());
  return " FROM " + Source_;
}

std::string TIBKeyedCursor::StatementText() {
  WindowParams_.clear();
  if (RunRows_ > 0)
    WindowParams_ = {rtl::Variant(RunRows_), rtl::Variant(RunSkip_)};
  std::string sql = WindowSelect(RunRows_ > 0) + From(WindowParams_);
  if (AtLastKey_) {
    // The rows of the last key: each column equal to its value.
    const char* separator = " WHERE ";
    for (size_t i = 0; i < Window_.size(); ++i, separator = " AND ") {
      sql += separator + Keys_[i].Sql + (Window_[i].IsNull() ? " IS NULL" : " = ?");
      if (!Window_[i].IsNull())
        WindowParams_.push_back(Window_[i]);
    }
  } else if (!Ranges_.empty()) {
    const TKeyRange& range = Ranges_[Range_];
    sql += " WHERE " + range.Sql;
    WindowParams_.insert(WindowParams_.end(), range.Params.begin(), range.Params.end());
  } else if (!Window_.empty()) {
    sql += " WHERE " + KeyCondition(Window_, true, WindowParams_);
  }
  return sql + KeyOrderBy(false);
}

void TIBKeyedCursor::BindParams(client::TStatement& Statement) {
  Statement.SetParams(WindowParams_);
}

bool TIBKeyedCursor::WindowsWalkAnIndex() {
  // The window from the first row, and one from a key (its text depends only on which parts of
  // the key are Null: none here).
  std::vector<rtl::Variant> params;
  const std::string from = From(params);
  const std::vector<rtl::Variant> key(Keys_.size(), rtl::Variant(int64_t{0}));
  const std::string sqls[] = {"SELECT *" + from + KeyOrderBy(false),
                              "SELECT *" + from + " WHERE " + KeyCondition(key, true, params) +
                                  KeyOrderBy(false)};
  try {
    for (const std::string& sql : sqls) {
      // A plan too long for the engine's answer comes cut: what it hides may sort.
      const std::string plan = Probe(sql).Plan();
      if (PlanSorts(plan) || plan.size() >= 32000)
        return false;
    }
  } catch (const EIBInterBaseError&) {
    return false; // the engine refuses the derived statement: the buffered cursor answers
  }
  return true;
}

std::string TIBKeyedCursor::KeyOrderBy(bool Reverse, size_t Count) const {
  std::string sql;
  const char* separator = " ORDER BY ";
  for (size_t i = 0; i < std::min(Count, Keys_.size()); ++i) {
    const TKeyColumn& k = Keys_[i];
    sql += separator + k.Sql + (k.Descending != Reverse ? " DESC" : "");
    separator = ", ";
  }
  return sql;
}

bool TIBKeyedCursor::WalkSorts(const std::string& Sql) {
  auto found = WalkSorts_.find(Sql);
  if (found == WalkSorts_.end())
    found = WalkSorts_.emplace(Sql, PlanSorts(Probe(Sql).Plan())).first;
  return found->second;
}

client::TStatement& TIBKeyedCursor::Probe(const std::string& Sql) {
  auto found = Probes_.find(Sql);
  if (found != Probes_.end())
    return *found->second;
  TIBTransaction& transaction = DataSet_.ActiveTransaction();
  auto statement =
      std::make_unique<client::TStatement>(DataSet_.Database()->Connection(), transaction.Handle());
  statement->Prepare(Sql);
  return *Probes_.emplace(Sql, std::move(statement)).first->second;
}

void TIBKeyedCursor::RunProbe(client::TStatement& Probe, const std::vector<rtl::Variant>& Params) {
  if (DataSet_.StatementHook_)
    DataSet_.StatementHook_();
  if (DataSet_.ProbePlanHook_)
    DataSet_.ProbePlanHook_(Probe.Plan());
  Probe.SetParams(Params);
  Probe.Execute();
}

bool TIBKeyedCursor::ProbeKey(const std::string& Sql, const std::vector<rtl::Variant>& Params,
                              std::vector<rtl::Variant>& Key) {
  client::TStatement& probe = Probe(Sql);
  RunProbe(probe, Params);
  const bool found = probe.FetchRow(Key);
  probe.CloseCursor();
  return found;
}

int64_t TIBKeyedCursor::ProbeCount(const std::string& Sql,
                                   const std::vector<rtl::Variant>& Params) {
  std::vector<rtl::Variant> row;
  ProbeKey(Sql, Params, row);
  return row.empty() ? 0 : row[0].AsInt64();
}

void TIBKeyedCursor::OpenWindow(std::vector<rtl::Variant> Key, bool AtLastKey) {
  Left_.reset();
  Window_ = std::move(Key);
  AtLastKey_ = AtLastKey && Window_.size() > 1;
  RowsBefore_ = Window_.empty() ? 0 : -1;
  OpenedByPrior_ = false;
  StartRuns();
  // In a snapshot the window comes range by range; where others' commits would show between
  // statements (a row moved from a range read to one to come), in one statement.
  Ranges_.clear();
  if (!AtLastKey_ && RunRows_ > 0)
    Ranges_ = WalkedRanges(Window_);
  if (DataSet_.StatementHook_)
    DataSet_.StatementHook_();
  DataSet_.ReopenCursor();
}

std::optional<TIBKeyedCursor::TParkedWindow> TIBKeyedCursor::ParkWindow() {
  if (DataSet_.FetchedCount() == 0)
    return std::nullopt;
  TIBStatementDataSet::TBufferedRows rows = DataSet_.TakeBuffer();
  if (RunRows_ == 0 && !rows.AllFetched) {
    DataSet_.PutBuffer(std::move(rows));
    return std::nullopt;
  }
  return TParkedWindow{std::move(rows), Window_,     Ranges_, RunRows_,       RunSkip_,
                       RowsBefore_,     RangeStart_, Range_,  OpenedByPrior_, AtLastKey_};
}

void TIBKeyedCursor::ResumeWindow(TParkedWindow&& Parked) {
  if (DataSet_.Statement_ != nullptr)
    DataSet_.Statement_->CloseCursor();
  Window_ = std::move(Parked.Window);
  Ranges_ = std::move(Parked.Ranges);
  RunRows_ = Parked.RunRows;
  RunSkip_ = Parked.RunSkip;
  RowsBefore_ = Parked.RowsBefore;
  RangeStart_ = Parked.RangeStart;
  Range_ = Parked.Range;
  OpenedByPrior_ = Parked.OpenedByPrior;
  AtLastKey_ = Parked.AtLastKey;
  const bool allFetched = Parked.Rows.AllFetched;
  DataSet_.PutBuffer(std::move(Parked.Rows));
  DataSet_.RunPending_ = false;
  if (allFetched)
    return;
  // The current run again, from the first row of it not yet buffered: in one snapshot the
  // engine gives the same rows in the same order.
  const int64_t inRange = DataSet_.FetchedCount() - RangeStart_;
  const int64_t read = inRange - RunSkip_; // of the current run
  RunRows_ = RunRows_ == INT32_MAX || read >= RunRows_ ? INT32_MAX : RunRows_ - read;
  RunSkip_ = inRange;
  DataSet_.RunPending_ = true;
}

std::pair<uint64_t, uint64_t> TIBKeyedCursor::ReadState() {
  TIBTransaction& transaction = DataSet_.ActiveTransaction();
  return {transaction.Stamp(), transaction.Handle().Executions()};
}

std::vector<TIBKeyedCursor::TKeyRange>
TIBKeyedCursor::WalkedRanges(const std::vector<rtl::Variant>& Key) {
  std::vector<TKeyRange> ranges = RangesFrom(Key);
  for (const TKeyRange& range : ranges) {
    std::vector<rtl::Variant> params;
    const std::string sql =
        WindowSelect(true) + From(params) + " WHERE " + range.Sql + KeyOrderBy(false);
    bool sorts = true;
    try {
      sorts = WalkSorts(sql);
    } catch (const EIBInterBaseError&) {
    }
    if (sorts)
      return {};
  }
  return ranges;
}

int TIBKeyedCursor::StepBeyond(db::TFieldType Type, const rtl::Variant* Value, bool Up,
                               rtl::Variant& Next) {
  if (Type == db::TFieldType::ftDate) {
    // The engine's dates: the years 1 to 9999.
    const rtl::TDateTime first = rtl::EncodeDateTime(1, 1, 1);
    const rtl::TDateTime last = rtl::EncodeDateTime(9999, 12, 31);
    if (Value == nullptr) {
      Next = rtl::Variant::FromDateTime(first);
      return 1;
    }
    const rtl::TDateTime day = Value->AsDateTime();
    if (day != std::floor(day) || day < first || day > last)
      return -1;
    if (day == (Up ? last : first))
      return 0;
    Next = rtl::Variant::FromDateTime(Up ? day + 1 : day - 1);
    return 1;
  }
  int64_t low = 0, high = 0;
  if (!IntegerRange(Type, low, high))
    return -1;
  if (Value == nullptr) {
    Next = rtl::Variant(low);
    return 1;
  }
  const int64_t value = Value->AsInt64();
  if (db::CompareValues(rtl::Variant(value), *Value, false) != 0)
    return -1; // not a whole number
  if (value == (Up ? high : low))
    return 0;
  Next = rtl::Variant(Up ? value + 1 : value - 1);
  return 1;
}

std::vector<TIBKeyedCursor::TKeyRange>
TIBKeyedCursor::RangesFrom(const std::vector<rtl::Variant>& Key) const {
  // Column by column from the last, the rows that share every column before it with Key and
  // follow in it (the last: at or after its value), each part the keyset rule names one range.
  // Before a later column, the engine reads "beyond the value" on the index from the value
  // itself, fetching every row that holds it, so there the bound is the next value, inclusive:
  // integers and dates only (StepBeyond; beyond the type's end, nothing). Nulls are one range
  // by themselves.
  std::vector<TKeyRange> ranges;
  const size_t n = std::min(Key.size(), Keys_.size());
  if (n < 2)
    return ranges;
  for (size_t j = n; j-- > 0;) {
    const bool inclusive = j + 1 == n;
    const TKeyColumn& k = Keys_[j];
    const db::TKeysetColumn column{k.Descending, !k.Descending, false};
    db::TKeyBound parts[2];
    int count = db::KeysetSegments(column, Key[j].IsNull(), false, parts);
    if (count == 0 && inclusive)
      parts[count++] = db::TKeyBound::IsNull; // nothing follows Null: at or after it, the Nulls
    const db::TFieldType type = DataSet_.FieldDefs().Items(k.Field).DataType;
    rtl::Variant least;
    const bool steps = StepBeyond(type, nullptr, true, least) == 1;
    for (int p = 0; p < count; ++p) {
      TKeyRange range;
      for (size_t i = 0; i < j; ++i) {
        range.Sql += Keys_[i].Sql + (Key[i].IsNull() ? " IS NULL AND " : " = ? AND ");
        if (!Key[i].IsNull())
          range.Params.push_back(Key[i]);
      }
      const db::TKeyBound bound = parts[p];
      if (inclusive || (bound != db::TKeyBound::Greater && bound != db::TKeyBound::Less &&
                        (bound != db::TKeyBound::NotNull || !steps))) {
        const std::string sql = BoundSql(k.Sql, bound, inclusive);
        if (sql == "1 = 1" && j > 0)
          range.Sql.resize(range.Sql.size() - 5); // the prefix alone: no " AND "
        else
          range.Sql += sql;
        if (BoundTakesTheKey(bound))
          range.Params.push_back(Key[j]);
      } else {
        // Beyond the value (after Null, ascending: from the least), inclusive.
        const bool up = bound != db::TKeyBound::Less;
        rtl::Variant from = least;
        const int step = bound == db::TKeyBound::NotNull ? 1 : StepBeyond(type, &Key[j], up, from);
        if (step < 0)
          return {}; // no bound the engine starts from: the window is one statement
        if (step == 0)
          continue; // nothing beyond the type's end
        range.Sql += k.Sql + (up ? " >= ?" : " <= ?");
        range.Params.push_back(std::move(from));
      }
      ranges.push_back(std::move(range));
    }
  }
  return ranges;
}

std::string TIBKeyedCursor::KeyCondition(const std::vector<rtl::Variant>& Key, bool AtOrAfter,
                                         std::vector<rtl::Variant>& Params, bool OffIndex) const {
  // Lexicographic over the index fields, in the index's order: field I comes after (or before)
  // Key[I], or equals it and the rest decides; the last field may also equal it when AtOrAfter.
  // What "after" holds on one field is the keyset rule's (quorvel/db/Keyset.h), the engine sorting
  // Null first ascending and last descending.
  std::string sql;
  size_t open = 0;
  const size_t n = std::min(Key.size(), Keys_.size());
  // A bound the engine can start its index walk from: the first field at or after its value.
  if (AtOrAfter && !OffIndex && n > 1 && !Keys_[0].Descending && !Key[0].IsNull()) {
    sql += Keys_[0].Sql + " >= ? AND ";
    Params.push_back(Key[0]);
  }
  for (size_t i = 0; i < n; ++i) {
    const std::string c = OffIndex ? OffIndexColumn(Keys_[i]) : Keys_[i].Sql;
    const bool null = Key[i].IsNull();
    const bool last = i + 1 == n;
    const db::TKeysetColumn column{Keys_[i].Descending, !Keys_[i].Descending, false};
    db::TKeyBound parts[2];
    const int count = db::KeysetSegments(column, null, !AtOrAfter, parts);
    // The last field at or after its value: its parts take the value itself in (a bound
    // becomes >= or <=, after Null come Null and the values, where nothing follows Null is
    // Null), one comparison the engine can start its index walk from.
    const bool inclusive = last && AtOrAfter;
    std::string beyond;
    for (int p = 0; p < count; ++p)
      beyond += (p == 0 ? "" : " OR ") + BoundSql(c, parts[p], inclusive);
    if (count == 0)
      beyond = inclusive ? c + " IS NULL" : "1 = 0";
    else if (count > 1)
      beyond = "(" + beyond + ")";
    if (!null)
      Params.push_back(Key[i]);
    if (last) {
      sql += beyond;
      break;
    }
    sql += "(" + beyond + " OR (" + (null ? c + " IS NULL" : c + " = ?") + " AND ";
    if (!null)
      Params.push_back(Key[i]);
    ++open;
  }
  sql.append(open * 2, ')');
  return sql.empty() ? "1 = 1" : sql;
}

bool TIBKeyedCursor::MatchCondition(const db::TKeyMatcher& Matcher, std::string& Sql,
                                    std::vector<rtl::Variant>& Params, size_t& Equal,
                                    std::vector<bool>& Decided) const {
  Equal = 0;
  Decided.assign(Matcher.Parts().size(), false);
  using TMatch = db::TKeyMatcher::TMatch;
  const auto& parts = Matcher.Parts();
  if (parts.size() > Keys_.size())
    return false;
  // The candidates' index columns are verified part by part: each part must be the index's
  // field at its place.
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i].FieldIndex != Keys_[i].Field)
      return false;
  // A condition for each leading part the engine answers as the platform does (or with more
  // rows: then the platform picks); the first part it cannot answer ends them.
  for (size_t i = 0; i < parts.size(); ++i) {
    const db::TKeyMatcher::Part& p = parts[i];
    const TKeyColumn& k = Keys_[i];
    const bool text = db::IsStringType(p.DataType);
    std::string condition;
    if (CollationAnswers(p, k, i + 1 == parts.size())) {
      // Without case on a collation that ignores it, or by case on one that keeps it: the
      // collation's equal values, or those that start with the key, are the matches.
      condition = k.Sql + (p.Partial ? " STARTING WITH ?" : " = ?");
      Params.push_back(p.Key);
      Decided[i] = true;
    } else if (!k.Exact || p.CaseInsensitive) {
    } else if (p.Match == TMatch::Null) {
      condition = k.Sql + " IS NULL";
    } else if (p.Match == TMatch::Bytes) {
      // Equal by the collation (which ignores trailing spaces) and of the same bytes' length.
      condition = k.Sql + " = ? AND OCTET_LENGTH(" + k.Sql + ") = ?";
      Params.push_back(p.Key);
      Params.push_back(rtl::Variant(static_cast<int64_t>(p.Key.StringView().size())));
    } else if (text && p.Partial && i + 1 == parts.size() &&
               p.Key.VarType() == rtl::TVarType::String) {
      condition = k.Sql + " STARTING WITH ?";
      Params.push_back(p.Key);
    } else if (!text && (p.Match == TMatch::Integer || p.Match == TMatch::General)) {
      condition = k.Sql + " = ?";
      Params.push_back(p.Key);
    }
    if (condition.empty())
      break;
    if (Equal == i && condition.find("STARTING WITH") == std::string::npos)
      ++Equal;
    Sql += (Sql.empty() ? "" : " AND ") + condition;
  }
  return !Sql.empty();
}

std::string TIBKeyedCursor::KeyColumnList() const {
  std::string list;
  for (const TKeyColumn& k : Keys_)
    list += (list.empty() ? "" : ", ") + k.Sql;
  return list;
}

bool TIBKeyedCursor::First() {
  if (!Window_.empty())
    OpenWindow({});
  return DataSet_.TIBCustomDataSet::InternalFirst();
}

bool TIBKeyedCursor::Last() {
  // The last key, field by field among the rows of the key so far: the greatest value, or
  // where the index sorts the field descending (its Nulls last) Null if there is one, else the
  // least. Probes of the index find it (LastByProbes); where they do not answer, the engine's
  // MAX and MIN, which it answers from an index that sorts that way and otherwise by reading
  // the rows once (the first row of a descending ORDER BY over an ascending index would have
  // it sort them all).
  std::vector<rtl::Variant> last, equal, row;
  std::string where;
  for (size_t i = 0; i < Keys_.size(); ++i) {
    const TKeyColumn& k = Keys_[i];
    std::vector<rtl::Variant> params;
    const std::string from =
        From(params) + (where.empty() ? " WHERE " : " WHERE " + where + " AND ");
    params.insert(params.end(), equal.begin(), equal.end());
    std::optional<rtl::Variant> probed;
    if (k.Descending && ProbeKey("SELECT FIRST 1 1" + from + k.Sql + " IS NULL", params, row))
      row = {rtl::Null()};
    else if ((probed = LastByProbes(i, from, params)))
      row = {*probed};
    else if (!ProbeKey("SELECT " + std::string(k.Descending ? "MIN(" : "MAX(") + k.Sql + ")" +
                           from + "1 = 1",
                       params, row))
      return false;
    last.push_back(row.at(0));
    where += (where.empty() ? "" : " AND ") + k.Sql + (row[0].IsNull() ? " IS NULL" : " = ?");
    if (!row[0].IsNull())
      equal.push_back(row[0]);
  }
  OpenWindow(std::move(last), true);
  return DataSet_.TIBCustomDataSet::InternalLast();
}

std::string TIBKeyedCursor::OffIndexColumn(const TKeyColumn& Key) const {
  // The same value as an expression, which the engine compares as the column but finds in no
  // index.
  const db::TFieldType type = DataSet_.FieldDefs().Items(Key.Field).DataType;
  if (db::IsStringType(type))
    return "(" + Key.Sql + " || '')";
  return DataSet_.EngineOrdersAsThePlatform(type) ? "(" + Key.Sql + " + 0)" : Key.Sql;
}

std::string TIBKeyedCursor::Between(const std::vector<rtl::Variant>& Start,
                                    const std::vector<rtl::Variant>& First,
                                    std::vector<rtl::Variant>& Params) const {
  // The leading field's bounds, which both conditions imply: one range of the index, which the
  // engine reads alone; the conditions themselves are kept off the index, or the engine would
  // read each one's rows on it (all those before First, for the second).
  std::string sql;
  if (!Start.empty() && !Start.front().IsNull() && !First.front().IsNull()) {
    const TKeyColumn& k = Keys_.front();
    sql = k.Sql + (k.Descending ? " <= ? AND " : " >= ? AND ") + k.Sql +
          (k.Descending ? " >= ? AND " : " <= ? AND ");
    Params.push_back(Start.front());
    Params.push_back(First.front());
  }
  const bool bounded = !sql.empty();
  if (!Start.empty())
    sql += KeyCondition(Start, true, Params, bounded) + " AND ";
  return sql + KeyCondition(First, false, Params, bounded);
}

bool TIBKeyedCursor::StartBefore(const std::vector<rtl::Variant>& First, size_t Wanted,
                                 std::vector<rtl::Variant>& Start, int64_t& Rows) {
  // Integers only: their values step back by a distance the type can hold.
  const TKeyColumn& k = Keys_.front();
  int64_t low = 0, high = 0; // the values the type holds
  const db::TFieldType type = DataSet_.FieldDefs().Items(k.Field).DataType;
  if (!IntegerRange(type, low, high))
    return db::IsStringType(type) && PrefixBefore(First, Wanted, Start, Rows);
  // From Null on a descending index (its Nulls last), whose rows before it end with the least
  // value: the steps go back from there.
  std::optional<rtl::Variant> least;
  if (First.front().IsNull()) {
    std::vector<rtl::Variant> params;
    const std::string from = From(params) + " WHERE ";
    if (!k.Descending || !(least = LastByProbes(0, from, params)))
      return false;
  }
  const int64_t from = (least ? *least : First.front()).AsInt64();
  // The first row's value in the order, where the steps end: the index walk's first entry.
  std::vector<rtl::Variant> params, row;
  const std::string firstSql = "SELECT FIRST 1 " + k.Sql + From(params) + KeyOrderBy(false);
  if (!ProbeKey(firstSql, params, row))
    return false;
  if (!row[0].IsNull())
    (k.Descending ? high : low) = row[0].AsInt64();
  // Values a distance Wanted, twice that, ... before First's in the order, until the rows from
  // there to First are Wanted; past the first row's value, the window opens from the first row.
  for (int64_t step = static_cast<int64_t>(Wanted);;
       step = step > INT64_MAX / 2 ? INT64_MAX : step * 2) {
    const bool past = k.Descending ? from > high - step : from < low + step;
    if (past || step == INT64_MAX) {
      Start.clear();
      Rows = -1;
      return true;
    }
    const std::vector<rtl::Variant> candidate{
        rtl::Variant(k.Descending ? from + step : from - step)};
    std::vector<rtl::Variant> countParams;
    std::string count = "SELECT COUNT(*)" + From(countParams);
    count += " WHERE " + Between(candidate, First, countParams);
    Rows = ProbeCount(count, countParams);
    if (Rows >= static_cast<int64_t>(Wanted)) {
      Start = candidate;
      return true;
    }
  }
}

bool TIBKeyedCursor::PrefixBefore(const std::vector<rtl::Variant>& First, size_t Wanted,
                                  std::vector<rtl::Variant>& Start, int64_t& Rows) {
  const TKeyColumn& k = Keys_.front();
  if (k.Descending || First.front().VarType() != rtl::TVarType::String)
    return false;
  // Trailing spaces, which the engine pads, make no prefix that differs from the key.
  std::string_view key = First.front().StringView();
  key = key.substr(0, key.find_last_not_of(' ') + 1);
  // Shorter and shorter prefixes, each cut before a character (not within one's bytes), until
  // one has the wanted rows from it to First. Only a prefix with rows before First is taken: a
  // row at or after it and before First puts the prefix itself before First, whatever the
  // collation, so that the window from there holds the rows just before First. (A prefix comes
  // at or before the text in each collation an index here uses, so each shorter one has as
  // many rows or more; a prefix with none only costs its count.)
  std::vector<rtl::Variant> fewer; // the prefix with the most rows so far, fewer than wanted
  int64_t fewerRows = 0;
  for (size_t length = key.size(); length > 1;) {
    do
      --length;
    while (length > 0 && (static_cast<unsigned char>(key[length]) & 0xC0) == 0x80);
    if (length == 0)
      break;
    const std::vector<rtl::Variant> candidate{rtl::Variant(std::string(key.substr(0, length)))};
    std::vector<rtl::Variant> params;
    std::string count = "SELECT COUNT(*)" + From(params);
    count += " WHERE " + Between(candidate, First, params);
    const int64_t rows = ProbeCount(count, params);
    if (rows >= static_cast<int64_t>(Wanted)) {
      Start = candidate;
      Rows = rows;
      return true;
    }
    if (rows > 0)
      fewer = candidate, fewerRows = rows;
  }
  // No prefix holds the wanted rows: the one that holds some, a shorter step back; none (First
  // is the least value of its first character): the empty prefix, the first row.
  Start = std::move(fewer);
  Rows = Start.empty() ? -1 : fewerRows;
  return true;
}

bool TIBKeyedCursor::Prior() {
  if (DataSet_.CurrentRow() > 0 || Window_.empty())
    return DataSet_.TIBCustomDataSet::InternalPrior();
  // Before the window's first row: a window that starts some rows earlier, walked up to that
  // row, which is found again by its key and primary key (or, gone since, by the first row the
  // engine now holds at or after the window's key); the row before it is the one. Counts only
  // choose where the new window starts: others may commit between any two statements.
  const std::vector<rtl::Variant> first = Window_;
  size_t wanted = OpenedByPrior_ ? std::min(PriorRows_ * 2, BatchSize / 2) : FirstPriorRows;
  const std::vector<int> keyFields = KeyFields();
  std::vector<rtl::Variant> firstKey = RowValues(0, keyFields);
  std::vector<rtl::Variant> firstPrimary = RowValues(0, PrimaryFields_);
  // The rows from Start (empty: the first row) to First, counted by the engine.
  const auto countFrom = [&](const std::vector<rtl::Variant>& Start) {
    std::vector<rtl::Variant> params;
    std::string count = "SELECT COUNT(*)" + From(params);
    count += " WHERE " + Between(Start, first, params);
    return ProbeCount(count, params);
  };
  std::vector<rtl::Variant> start;
  int64_t rows = -1;
  if (!StartBefore(first, wanted, start, rows)) {
    // A descending walk from the window's start, which the engine sorts unless a descending
    // index serves it: the key the wanted rows before. Where it sorts, every step back costs
    // all the rows before the window, so the step is half a batch, not a few rows.
    std::vector<rtl::Variant> params{rtl::Variant(int64_t{0})};
    std::string sql = "SELECT FIRST 1 SKIP ? " + KeyColumnList() + From(params);
    sql += " WHERE " + KeyCondition(first, false, params) + KeyOrderBy(true);
    if (WalkSorts(sql))
      wanted = BatchSize / 2;
    params.front() = rtl::Variant(static_cast<int64_t>(wanted - 1));
    if (!ProbeKey(sql, params, start))
      start.clear(); // fewer rows than that before it: from the first row
  }
  if (rows < 0)
    rows = countFrom(start);
  if (rows > static_cast<int64_t>(4 * wanted)) {
    // Too many rows from there for one window: the key the wanted rows before First, found
    // walking up the index from the start (the engine reads those rows but sorts none).
    std::vector<rtl::Variant> params{rtl::Variant(rows - static_cast<int64_t>(wanted))};
    std::string sql = "SELECT FIRST 1 SKIP ? " + KeyColumnList() + From(params);
    sql += " WHERE " + Between(start, first, params) + KeyOrderBy(false);
    std::vector<rtl::Variant> nearer;
    if (ProbeKey(sql, params, nearer))
      start = std::move(nearer);
  }
  OpenWindow(std::move(start));
  OpenedByPrior_ = true;
  PriorRows_ = wanted;
  // The old first row among the new window's rows; the walk gives up a batch of rows past the
  // ones counted (the row is gone, or others added many rows before it).
  const auto findFirst = [&](size_t& Row) {
    const size_t limit = static_cast<size_t>(std::max<int64_t>(rows, 0)) + BatchSize;
    for (Row = 0; Row < limit && DataSet_.FetchThrough(Row); ++Row)
      if (SameValues(RowValues(Row, keyFields), firstKey) &&
          SameValues(RowValues(Row, PrimaryFields_), firstPrimary))
        return true;
    return false;
  };
  size_t row = 0;
  for (int attempt = 0; !findFirst(row); ++attempt) {
    // Gone: the first row the engine holds at or after the window's key now, and its primary
    // key, found the same way; none, or gone again each time: the rows walked end before it.
    std::vector<rtl::Variant> params, now;
    std::string sql = "SELECT FIRST 1 *" + From(params);
    sql += " WHERE " + KeyCondition(first, true, params) + KeyOrderBy(false);
    if (attempt == 3 || !ProbeKey(sql, params, now)) {
      if (row == 0)
        return false; // nothing before it any more
      DataSet_.SetCurrentRow(row - 1);
      return true;
    }
    const auto pick = [&](const std::vector<int>& Fields) {
      std::vector<rtl::Variant> values;
      for (const int field : Fields)
        values.push_back(now.at(static_cast<size_t>(field)));
      return values;
    };
    firstKey = pick(keyFields);
    firstPrimary = pick(PrimaryFields_);
  }
  if (row == 0)
    return false; // nothing before it any more: the cursor stays on it
  DataSet_.SetCurrentRow(row - 1);
  return true;
}

int64_t TIBKeyedCursor::RecNo() {
  if (RowsBefore_ < 0) {
    std::vector<rtl::Variant> params;
    std::string sql = "SELECT COUNT(*)" + From(params);
    sql += " WHERE " + KeyCondition(Window_, false, params);
    RowsBefore_ = ProbeCount(sql, params);
  }
  return RowsBefore_ + DataSet_.TIBCustomDataSet::InternalRecNo();
}

int64_t TIBKeyedCursor::RecordCount() {
  std::vector<rtl::Variant> params;
  const std::string sql = "SELECT COUNT(*)" + From(params);
  return ProbeCount(sql, params);
}

std::vector<int> TIBKeyedCursor::KeyFields() const {
  std::vector<int> fields;
  for (const TKeyColumn& k : Keys_)
    fields.push_back(k.Field);
  return fields;
}

std::vector<rtl::Variant> TIBKeyedCursor::RowValues(size_t Row, const std::vector<int>& Fields) {
  const size_t current = DataSet_.CurrentRow();
  DataSet_.SetCurrentRow(Row);
  std::vector<rtl::Variant> values;
  for (const int field : Fields)
    values.push_back(DataSet_.InternalGetValue(field));
  DataSet_.SetCurrentRow(current);
  return values;
}

bool TIBKeyedCursor::GotoRow(const std::vector<rtl::Variant>& Key, size_t Skip,
                             const std::vector<rtl::Variant>& Primary) {
  if (Key != Window_)
    OpenWindow(Key);
  // The window starts at the first row the engine holds not below Key. Those it holds equal to
  // Key come first, in its order, with values the platform tells apart among them (another
  // letter case on a collation without case, trailing spaces); the search gives up a batch of
  // rows past the last row of Key, or past the start without one.
  const std::vector<int> fields = KeyFields();
  for (size_t row = 0, since = 0; since < BatchSize && DataSet_.FetchThrough(row); ++row) {
    if (!SameValues(RowValues(row, fields), Key)) {
      ++since;
      continue;
    }
    since = 0;
    const bool match =
        Primary.empty() ? Skip-- == 0 : SameValues(RowValues(row, PrimaryFields_), Primary);
    if (match) {
      DataSet_.SetCurrentRow(row);
      return true;
    }
  }
  return false;
}

db::TBookmark TIBKeyedCursor::Bookmark() {
  if (DataSet_.FetchedCount() == 0)
    return db::TBookmark();
  // The row's index key, and its primary key or its place among the rows of an equal key.
  const size_t row = DataSet_.CurrentRow();
  const std::vector<int> fields = KeyFields();
  const std::vector<rtl::Variant> key = RowValues(row, fields);
  // Without a primary key: the rows of an equal key before it in the window, which a window
  // opened on the key holds in the same order (a walk over the window's rows before it).
  int64_t skip = 0;
  if (PrimaryFields_.empty())
    for (size_t r = 0; r < row; ++r)
      skip += SameValues(RowValues(r, fields), key) ? 1 : 0;
  return rtl::VarArrayOf(
      {rtl::VarArrayOf(key), rtl::Variant(skip),
       PrimaryFields_.empty() ? rtl::Null() : rtl::VarArrayOf(RowValues(row, PrimaryFields_))});
}

bool TIBKeyedCursor::GotoBookmark(const db::TBookmark& Bookmark) {
  if (!Bookmark.IsArray() || rtl::VarArrayElements(Bookmark).size() != 3)
    return false;
  const auto parts = rtl::VarArrayElements(Bookmark);
  if (!parts[0].IsArray() || parts[1].VarType() != rtl::TVarType::Int64 ||
      parts[1].RawInt64() < 0 || (!parts[2].IsNull() && !parts[2].IsArray()))
    return false;
  const auto key = rtl::VarArrayElements(parts[0]);
  std::vector<rtl::Variant> primary;
  if (parts[2].IsArray()) {
    const auto values = rtl::VarArrayElements(parts[2]);
    primary.assign(values.begin(), values.end());
  }
  if (key.size() != Keys_.size() || primary.size() != PrimaryFields_.size())
    return false;
  return GotoRow({key.begin(), key.end()}, static_cast<size_t>(parts[1].RawInt64()), primary);
}

bool TIBKeyedCursor::LocateNearest(const std::vector<TNearestKey>& Wanted) {
  if (EngineNearest(Wanted))
    return true;
  // The engine cannot answer: where a collation decides a field, the scan of every row from
  // the first compares it so; elsewhere the caller scans as the platform compares.
  if (Wanted.empty() || !Scan_.Decides(Wanted))
    return false;
  OpenWindow({});
  return Scan_.Nearest(Wanted);
}

bool TIBKeyedCursor::EngineNearest(const std::vector<TNearestKey>& Wanted) {
  if (Wanted.empty() || Wanted.size() > Keys_.size())
    return false;
  DataSet_.CheckBrowseMode();
  std::vector<rtl::Variant> key;
  for (const TNearestKey& w : Wanted)
    key.push_back(w.Field->SearchKey(w.Key)); // raises as the scan would
  // The key the engine starts from: the same, up to a field whose key is beyond what it holds
  // (longer text, more places), which the engine would cut or round. That field's bound within
  // it ends the key: every row at or after Key (as written) is at or after the bound, and the
  // rows the bound lets in besides are below Key, which the platform passes over below.
  std::vector<rtl::Variant> engineKey;
  bool cut = false; // a bound within a field stands for its key
  for (size_t i = 0; i < key.size() && !cut; ++i) {
    const db::TField& field = *Wanted[i].Field;
    cut = !key[i].IsNull() && field.BeyondTheField(key[i]);
    engineKey.push_back(cut ? field.BoundWithinTheField(key[i], !Wanted[i].Descending) : key[i]);
  }
  // Text without case on a collation that ignores case (or by case on one that keeps it) is in
  // the collation's order, which the rows are shown in: the nearest record is the first the
  // engine holds at or after the key in the index order, for keys it holds as written on the
  // index's leading fields.
  const auto byCollation = [&](size_t I) {
    return CollationDecides(Keys_[I], Wanted[I].CaseInsensitive) &&
           Wanted[I].Field->DataType() == db::TFieldType::ftString;
  };
  bool collation = false;
  for (size_t i = 0; i < Wanted.size(); ++i) {
    if (Wanted[i].Field->Index() != Keys_[i].Field || Wanted[i].Descending != Keys_[i].Descending)
      return false;
    collation = collation || byCollation(i);
  }
  if (collation) {
    for (size_t i = 0; i < Wanted.size(); ++i) {
      const db::TFieldType type = Wanted[i].Field->DataType();
      if ((!db::IsStringType(type) && !ExactType(type)) ||
          (db::IsStringType(type) && !byCollation(i) && !Keys_[i].Exact) ||
          (!key[i].IsNull() && Wanted[i].Field->BeyondTheField(key[i])))
        return false;
    }
    // The window from the key: its first row, if any, is the one. A prefix search from the
    // same key may have just read it.
    if (Left_ && !Left_->AtLastKey && SameTypedValues(Left_->Window, key) &&
        LeftRead_ == ReadState()) {
      ResumeWindow(std::move(*Left_));
      Left_.reset();
    } else {
      OpenWindow(std::move(key));
    }
    if (!DataSet_.FetchThrough(0)) {
      DataSet_.Last(); // every record is before the key
      return true;
    }
    DataSet_.SetCurrentRow(0);
    DataSet_.SetCursorFlags(true, false, false);
    return true;
  }
  // Whether the engine orders each field as the platform compares it; at most one text field.
  size_t text = key.size(); // that text field, if any
  for (size_t i = 0; i < Wanted.size(); ++i) {
    const TNearestKey& w = Wanted[i];
    const TKeyColumn& k = Keys_[i];
    if (w.Field->Index() != k.Field || w.Descending != k.Descending)
      return false;
    const db::TFieldType type = w.Field->DataType();
    if (!db::IsStringType(type)) {
      if (!ExactType(type))
        return false;
      continue;
    }
    if (text != key.size() || type != db::TFieldType::ftString || !k.Exact || w.CaseInsensitive ||
        k.Descending || (!key[i].IsNull() && !PadsAsThePlatform(key[i].StringView())))
      return false;
    text = i;
  }
  if (text < key.size() && !key[text].IsNull() && !Wanted[text].Field->BeyondTheField(key[text])) {
    // Values that start with the key (none does with a key longer than the field) and that the
    // engine compares as not above it: on the platform they come after the key, so where one
    // exists the scan answers. The comparison is kept off the index, whose keys drop trailing
    // spaces where the comparison pads them.
    std::vector<rtl::Variant> params;
    std::string sql = "SELECT FIRST 1 1" + From(params) + " WHERE ";
    for (size_t i = 0; i < text; ++i) {
      sql += Keys_[i].Sql + (key[i].IsNull() ? " IS NULL AND " : " = ? AND ");
      if (!key[i].IsNull())
        params.push_back(key[i]);
    }
    const std::string& c = Keys_[text].Sql;
    const std::string_view value = key[text].StringView();
    params.push_back(key[text]);
    params.push_back(key[text]);
    if (text + 1 == key.size()) {
      // The last field: values the engine holds equal to the key come with it anyway.
      sql += c + " STARTING WITH ? AND " + c + " || '' < ?";
    } else {
      sql += c + " STARTING WITH ? AND " + c + " || '' <= ? AND OCTET_LENGTH(" + c + ") > ?";
      params.push_back(rtl::Variant(static_cast<int64_t>(value.size())));
    }
    std::vector<rtl::Variant> row;
    if (ProbeKey(sql, params, row))
      return false;
  }
  // The engine's rows at or after the key in the index order, range by range (each read on the
  // index from its start); the platform keeps the least of them (the earlier of equals). Once
  // the one kept is text the engine pads as the platform does, no later row can come before
  // it; without text, and with no bound standing for a key, the first row is the one.
  std::vector<TKeyRange> ranges = WalkedRanges(engineKey);
  if (ranges.empty()) {
    ranges.emplace_back();
    ranges.back().Sql = KeyCondition(engineKey, true, ranges.back().Params);
  }
  const bool firstDecides = text == key.size() && !cut;
  const auto order = [&](const std::vector<rtl::Variant>& A, const std::vector<rtl::Variant>& B) {
    for (size_t i = 0; i < key.size(); ++i)
      if (const int c = db::CompareValues(A[i], B[i], false))
        return Keys_[i].Descending ? -c : c;
    return 0;
  };
  std::vector<rtl::Variant> row, best;
  bool settled = false, exhausted = false;
  size_t read = 0;
  for (const TKeyRange& range : ranges) {
    std::vector<rtl::Variant> params;
    std::string sql = "SELECT " + std::string(firstDecides ? "FIRST 1 " : "") + KeyColumnList() +
                      From(params) + " WHERE " + range.Sql + KeyOrderBy(false);
    params.insert(params.end(), range.Params.begin(), range.Params.end());
    client::TStatement& probe = Probe(sql);
    RunProbe(probe, params);
    exhausted = false;
    for (; !settled && read < BatchSize; ++read) {
      if (!probe.FetchRow(row)) {
        exhausted = true;
        break;
      }
      if (order(row, key) < 0 || (!best.empty() && order(row, best) >= 0))
        continue;
      best = row;
      settled =
          text == key.size() || best[text].IsNull() || PadsAsThePlatform(best[text].StringView());
    }
    probe.CloseCursor();
    if (settled || !exhausted)
      break;
  }
  if (!settled && !exhausted)
    return false; // undecided within a batch: the scan answers
  if (best.empty()) {
    DataSet_.Last(); // every record is below the key
    return true;
  }
  if (!GotoRow(best, 0, {}))
    return false;
  DataSet_.SetCursorFlags(true, false, false);
  return true;
}

bool TIBKeyedCursor::EngineMatchesExactly(const db::TKeyMatcher& Matcher) const {
  using TMatch = db::TKeyMatcher::TMatch;
  const auto& parts = Matcher.Parts();
  if (parts.size() > Keys_.size())
    return false;
  for (size_t i = 0; i < parts.size(); ++i) {
    const db::TKeyMatcher::Part& p = parts[i];
    const TKeyColumn& k = Keys_[i];
    if (p.FieldIndex != k.Field || !k.Exact || p.CaseInsensitive || p.Partial)
      return false;
    const bool text = db::IsStringType(p.DataType);
    const bool exact = p.Match == TMatch::Null ||
                       (p.Match == TMatch::Bytes && p.DataType == db::TFieldType::ftString &&
                        PadsAsThePlatform(p.Key.StringView())) ||
                       (!text && (p.Match == TMatch::Integer || p.Match == TMatch::General));
    if (!exact)
      return false;
  }
  return true;
}

bool TIBKeyedCursor::LocateFromTheKey(const db::TKeyMatcher& Matcher) {
  using TMatch = db::TKeyMatcher::TMatch;
  const auto& parts = Matcher.Parts();
  std::vector<rtl::Variant> key;
  std::vector<int> fields;
  for (const db::TKeyMatcher::Part& p : parts) {
    key.push_back(p.Match == TMatch::Null ? rtl::Null() : p.Key);
    fields.push_back(p.FieldIndex);
  }
  OpenWindow(key);
  // The window's first rows are those the engine holds equal to the key: the match and values
  // that differ from it by trailing spaces only. The first row beyond them ends the search.
  for (size_t row = 0; DataSet_.FetchThrough(row); ++row) {
    const std::vector<rtl::Variant> values = RowValues(row, fields);
    size_t i = 0;
    while (i < parts.size() && Matcher.Matches(i, values[i]))
      ++i;
    if (i == parts.size()) {
      DataSet_.SetCurrentRow(row);
      return true;
    }
    const bool paddedTwin =
        parts[i].Match == TMatch::Bytes && values[i].VarType() == rtl::TVarType::String &&
        values[i].StringView().starts_with(key[i].StringView()) &&
        std::all_of(values[i].StringView().begin() +
                        static_cast<std::ptrdiff_t>(key[i].StringView().size()),
                    values[i].StringView().end(), [](char C) { return C == ' '; });
    if (!paddedTwin)
      return false;
  }
  return false;
}

bool TIBKeyedCursor::Locate(const db::TKeyMatcher& Matcher) {
  const db::TBookmark start = DataSet_.FetchedCount() > 0 ? Bookmark() : db::TBookmark();
  std::string where;
  std::vector<rtl::Variant> params;
  std::vector<bool> byCollation;         // the parts whose match the engine's collation decides
  const std::string from = From(params); // the candidates' probe: its source's parameters first
  if (EngineMatchesExactly(Matcher)) {
    if (LocateFromTheKey(Matcher))
      return true;
  } else if (size_t equal = 0; MatchCondition(Matcher, where, params, equal, byCollation)) {
    const auto& parts = Matcher.Parts();
    const bool collation =
        std::find(byCollation.begin(), byCollation.end(), true) != byCollation.end();
    // One text key of printable ASCII on an ascending index: the window from the key, whose
    // first row mostly decides (FirstValueMatches), in one statement. Not for a prefix by case:
    // the values that start with it byte for byte need not come first in the collation's order
    // (an "A" and a combining ring after it come after "ab").
    bool moved = false;
    if (collation && parts.size() == 1 && !Keys_[0].Descending &&
        (parts[0].CaseInsensitive || !parts[0].Partial) &&
        PrintableAscii(parts[0].Key.StringView()) && PadsAsThePlatform(parts[0].Key.StringView())) {
      // The window left stays at hand: where the key is absent, the cursor goes back to it.
      std::optional<TParkedWindow> left = ParkWindow();
      OpenWindow({parts[0].Key});
      moved = true;
      DataSet_.SetCurrentRow(0);
      const int first =
          DataSet_.FetchThrough(0)
              ? FirstValueMatches(parts[0], DataSet_.InternalGetValue(parts[0].FieldIndex))
              : 0;
      if (first == 1)
        return true;
      if (first == 0) {
        if (left) {
          std::optional<TParkedWindow> atKey = ParkWindow();
          ResumeWindow(std::move(*left));
          if (atKey && atKey->RunRows > 0) {
            Left_ = std::move(atKey);
            LeftRead_ = ReadState();
          }
        } else if (!start.IsEmpty()) {
          GotoBookmark(start);
        }
        return false;
      }
    }
    // The platform's matches are among the values the engine holds equal to the key on the
    // first Equal fields, so they all come at or after it; where the first row from there
    // matches, it is the first match, and one statement answers.
    if (equal > 0 && !collation) {
      std::vector<rtl::Variant> key;
      for (size_t i = 0; i < equal; ++i) {
        const db::TKeyMatcher::Part& p = Matcher.Parts()[i];
        key.push_back(p.Match == db::TKeyMatcher::TMatch::Null ? rtl::Null() : p.Key);
      }
      OpenWindow(std::move(key));
      bool first = DataSet_.FetchThrough(0);
      DataSet_.SetCurrentRow(0);
      for (size_t i = 0; first && i < Matcher.Parts().size(); ++i)
        first = Matcher.Matches(i, DataSet_.InternalGetValue(Matcher.Parts()[i].FieldIndex));
      if (first)
        return true;
    }
    // The engine's candidates in the index order; the first the platform accepts opens the
    // window. Where the engine compares exactly, the first candidate is the one; where its
    // collation decides every part, only that one is asked for.
    const bool decided =
        std::find(byCollation.begin(), byCollation.end(), false) == byCollation.end();
    client::TStatement& probe =
        Probe("SELECT " + std::string(decided ? "FIRST 1 " : "") + KeyColumnList() + from +
              " WHERE " + where + KeyOrderBy(false));
    RunProbe(probe, params);
    std::vector<rtl::Variant> key;
    bool found = false;
    while (!found && probe.FetchRow(key)) {
      found = true;
      for (size_t i = 0; found && i < parts.size(); ++i)
        found = byCollation[i] || Matcher.Matches(i, key[i]);
    }
    probe.CloseCursor();
    if (!found && (equal == 0 || collation) && !moved)
      return false; // nothing moved
    if (found && collation) {
      // The candidate is the match: its row, found by its key.
      if (GotoRow(key, 0, {}))
        return true;
    } else if (found) {
      OpenWindow(std::move(key));
      if (Scan_.Locate(Matcher))
        return true;
    }
  } else {
    // The engine would not answer as the platform does: scan from the first row (text as its
    // collation says where one decides).
    if (!Window_.empty())
      OpenWindow({});
    if (Scan_.Locate(Matcher))
      return true;
  }
  if (!start.IsEmpty())
    GotoBookmark(start);
  return false;
}

} // namespace ib
