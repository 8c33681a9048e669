// The grid's model: a window of records around the data set's current record.
#include <quorvel/vcl-qt/DataSetModel.h>

#include <quorvel/rtl/Exception.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace vclqt {

namespace {

// Text keys are placed by their first characters after the common start of the first and the
// last key, read as digits of a number in the alphabet those keys use: decimal digits, digits
// and letters (case folded), or the 95 printable ASCII characters (a character outside counts
// as the nearest).
constexpr int TextDigits = 6;

int Alphabet(const std::string& First, const std::string& Last, size_t From) {
  bool digits = true, alnum = true;
  for (const std::string* text : {&First, &Last})
    for (size_t i = From; i < text->size(); ++i) {
      const unsigned char c = static_cast<unsigned char>((*text)[i]);
      digits = digits && c >= '0' && c <= '9';
      alnum = alnum && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    }
  return digits ? 10 : alnum ? 36 : 95;
}

int DigitOf(unsigned char C, int Base) {
  if (Base == 95)
    return std::clamp(static_cast<int>(C) - 0x20, 0, 94);
  if (C <= '0')
    return 0;
  if (C <= '9')
    return C - '0';
  if (Base == 10)
    return 9;
  const int letter = (C >= 'a' ? C - 'a' : C - 'A');
  return 10 + std::clamp(letter, 0, 25);
}

char CharOf(int Digit, int Base) {
  if (Base == 95)
    return static_cast<char>(0x20 + Digit);
  return static_cast<char>(Digit < 10 ? '0' + Digit : 'A' + (Digit - 10));
}

double TextNumber(const std::string& Text, const std::string& Prefix, int Base) {
  if (Text.compare(0, Prefix.size(), Prefix) != 0)
    return Text < Prefix ? 0.0 : 1.0;
  double number = 0;
  double scale = 1.0 / Base;
  for (size_t i = 0; i < static_cast<size_t>(TextDigits); ++i, scale /= Base) {
    const size_t at = Prefix.size() + i;
    if (at < Text.size())
      number += DigitOf(static_cast<unsigned char>(Text[at]), Base) * scale;
  }
  return number;
}

std::string NumberText(double Number, const std::string& Prefix, int Base) {
  std::string text = Prefix;
  for (int i = 0; i < TextDigits; ++i) {
    Number *= Base;
    const int digit = std::clamp(static_cast<int>(Number), 0, Base - 1);
    Number -= digit;
    text.push_back(CharOf(digit, Base));
  }
  return text;
}

bool IsText(db::TFieldType Type) {
  using db::TFieldType;
  return Type == TFieldType::ftString || Type == TFieldType::ftFixedChar ||
         Type == TFieldType::ftWideString || Type == TFieldType::ftMemo;
}

bool IsNumber(db::TFieldType Type) {
  using db::TFieldType;
  return Type == TFieldType::ftSmallint || Type == TFieldType::ftInteger ||
         Type == TFieldType::ftLargeint || Type == TFieldType::ftWord ||
         Type == TFieldType::ftFloat || Type == TFieldType::ftCurrency || Type == TFieldType::ftBCD;
}

bool IsTime(db::TFieldType Type) {
  using db::TFieldType;
  return Type == TFieldType::ftDate || Type == TFieldType::ftTime || Type == TFieldType::ftDateTime;
}

} // namespace

TDataSetModel::TDataSetModel(db::TDataSet& DataSet, QObject* Parent)
    : QAbstractTableModel(Parent), DataSet_(DataSet) {
  Reload();
}

TDataSetModel::~TDataSetModel() = default;

int TDataSetModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(Rows_.size());
}

int TDataSetModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : Columns_;
}

QVariant TDataSetModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.row() >= rowCount() || Index.column() >= Columns_)
    return QVariant();
  if (Role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Alignments_[static_cast<size_t>(Index.column())]);
  if (Role != Qt::DisplayRole)
    return QVariant();
  return Rows_[static_cast<size_t>(Index.row())].Values[static_cast<size_t>(Index.column())];
}

QVariant TDataSetModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Role != Qt::DisplayRole || Orientation != Qt::Horizontal || Section < 0 ||
      Section >= Columns_)
    return QVariant();
  return QString::fromStdString(DataSet_.Fields(Section).FieldName());
}

void TDataSetModel::SetExactPositions(bool Exact) {
  ExactPositions_ = Exact;
}

void TDataSetModel::SetWindowSize(int Before, int Rows) {
  Window_ = std::max(Rows, 2 * EdgeRows + 2);
  Before_ = std::clamp(Before, 0, Window_ - 1);
}

void TDataSetModel::Reload() {
  beginResetModel();
  ReadOrder();
  ReadWindow(false);
  endResetModel();
}

void TDataSetModel::Recentre() {
  beginResetModel();
  ReadWindow(true);
  endResetModel();
}

int TDataSetModel::Find(const db::TBookmark& Bookmark) const {
  for (size_t i = 0; i < Rows_.size(); ++i)
    if (Rows_[i].Bookmark == Bookmark)
      return static_cast<int>(i);
  return -1;
}

int TDataSetModel::CurrentRow() {
  if (!DataSet_.Active() || DataSet_.IsEmpty())
    return -1;
  const db::TBookmark current = DataSet_.GetBookmark();
  const int row = Find(current);
  if (row >= 0)
    return row;
  // A record reached by a search may carry another bookmark than the same record reached by
  // stepping (a family's keyed position); the new window knows where it put the current one.
  Recentre();
  return CurrentAtRead_;
}

void TDataSetModel::MoveTo(int Row) {
  if (Row < 0 || Row >= rowCount())
    return;
  DataSet_.GotoBookmark(Rows_[static_cast<size_t>(Row)].Bookmark);
}

bool TDataSetModel::NearEdge(int Row) const noexcept {
  return (Row < EdgeRows && !AtFirst_) || (Row >= rowCount() - EdgeRows && !AtLast_);
}

// Steps back from the current record as far as RowsBefore, reads forward as far as WindowRows,
// and goes back to the current record. With Reuse, where the last window holds the current
// record and the rows before it (the same records in the same order), those rows are kept and
// only the rows from the current one on are read. A failure leaves the window empty and is
// reported through OnError; the cursor goes back on every path where it still can.
void TDataSetModel::ReadWindow(bool Reuse) {
  ++WindowsRead_;
  std::vector<TRow> kept; // the rows before the current record, from the last window
  bool keptFirst = false; // they start at the first record
  bool reused = false;
  try {
    if (Reuse && DataSet_.Active() && !DataSet_.IsEmpty() &&
        LayoutAtRead_ == DataSet_.LayoutVersion() && Columns_ == DataSet_.FieldCount()) {
      const int at = Find(DataSet_.GetBookmark());
      if (at >= Before_ || (at >= 0 && AtFirst_)) {
        const int from = std::max(0, at - Before_);
        kept.assign(std::make_move_iterator(Rows_.begin() + from),
                    std::make_move_iterator(Rows_.begin() + at));
        keptFirst = AtFirst_ && from == 0;
        reused = true;
      }
    }
  } catch (const rtl::Exception&) {
    reused = false; // read as a new window below, which reports the failure
  }
  LayoutAtRead_ = DataSet_.LayoutVersion();
  Rows_.clear();
  Columns_ = 0;
  Alignments_.clear();
  CurrentAtRead_ = -1;
  AtFirst_ = AtLast_ = true;
  if (!DataSet_.Active() || DataSet_.IsEmpty())
    return;
  Columns_ = DataSet_.FieldCount();
  for (int c = 0; c < Columns_; ++c)
    Alignments_.push_back(IsNumber(DataSet_.Fields(c).DataType())
                              ? Qt::AlignRight | Qt::AlignVCenter
                              : Qt::AlignLeft | Qt::AlignVCenter);
  db::TBookmark current;
  try {
    current = DataSet_.GetBookmark();
    int back = 0;
    if (reused) {
      back = static_cast<int>(kept.size());
      Rows_ = std::move(kept);
      AtFirst_ = keptFirst;
    } else {
      while (back < Before_) {
        DataSet_.Prior();
        if (DataSet_.Bof())
          break;
        ++back;
      }
      AtFirst_ = DataSet_.Bof();
    }
    AtLast_ = false;
    CurrentAtRead_ = back;
    while (static_cast<int>(Rows_.size()) < Window_) {
      TRow row{DataSet_.GetBookmark(), {}};
      row.Values.reserve(static_cast<size_t>(Columns_));
      for (int c = 0; c < Columns_; ++c)
        row.Values.push_back(QString::fromStdString(DataSet_.Fields(c).AsString()));
      Rows_.push_back(std::move(row));
      DataSet_.Next();
      if (DataSet_.Eof()) {
        AtLast_ = true;
        break;
      }
    }
    // Back to the current record over the rows just read, where the cursor holds them; by its
    // bookmark where stepping lost it.
    int ahead = static_cast<int>(Rows_.size()) - 1 - back + (AtLast_ ? 0 : 1);
    for (; ahead > 0 && !DataSet_.Bof(); --ahead)
      DataSet_.Prior();
    if (DataSet_.GetBookmark() != current)
      DataSet_.GotoBookmark(current);
  } catch (const rtl::Exception& error) {
    Rows_.clear();
    CurrentAtRead_ = -1;
    try {
      if (!current.IsEmpty())
        DataSet_.GotoBookmark(current);
    } catch (const rtl::Exception&) {
      // the first failure is the one reported
    }
    if (OnError)
      OnError(error.Message());
  }
}

// Forgets the count and the key range; each is read when a position first needs it.
void TDataSetModel::ReadOrder() {
  Count_ = 0;
  CountExact_ = true;
  CountRead_ = KeyRangeRead_ = false;
  KeyField_ = -1;
  FirstKey_ = LastKey_ = rtl::Variant();
}

// The count: an estimate where the data set's engine gives one and positions are not exact,
// else a count.
void TDataSetModel::ReadCount() {
  if (CountRead_)
    return;
  CountRead_ = true;
  if (!DataSet_.Active() || DataSet_.IsEmpty())
    return;
  try {
    const int64_t estimate = !ExactPositions_ && EstimateCount ? EstimateCount() : -1;
    CountExact_ = estimate < 0;
    Count_ = CountExact_ ? DataSet_.RecordCount() : estimate;
  } catch (const rtl::Exception& error) {
    if (OnError)
      OnError(error.Message());
  }
}

// The leading index field and its first and last values: two steps to the ends. A failure
// leaves no key range (positions are then placed by the window alone).
void TDataSetModel::ReadKeyRange() {
  if (KeyRangeRead_)
    return;
  KeyRangeRead_ = true;
  if (!DataSet_.Active() || DataSet_.IsEmpty())
    return;
  try {
    const std::string names = DataSet_.CurrentIndexFieldNames();
    const db::TField* field = DataSet_.FindField(names.substr(0, names.find(';')));
    if (field == nullptr ||
        (!IsText(field->DataType()) && !IsNumber(field->DataType()) && !IsTime(field->DataType())))
      return;
    const db::TBookmark current = DataSet_.GetBookmark();
    DataSet_.First();
    FirstKey_ = field->Value();
    DataSet_.Last();
    LastKey_ = field->Value();
    DataSet_.GotoBookmark(current);
    for (int c = 0; c < DataSet_.FieldCount(); ++c)
      if (&DataSet_.Fields(c) == field)
        KeyField_ = c;
    TextKey_ = IsText(field->DataType());
    if (TextKey_) {
      const std::string first = FirstKey_.IsNull() ? std::string() : FirstKey_.AsString();
      const std::string last = LastKey_.IsNull() ? std::string() : LastKey_.AsString();
      size_t common = 0;
      while (common < first.size() && common < last.size() && first[common] == last[common])
        ++common;
      KeyPrefix_ = first.substr(0, common);
      KeyBase_ = Alphabet(first, last, common);
      FirstNumber_ = TextNumber(first, KeyPrefix_, KeyBase_);
      LastNumber_ = TextNumber(last, KeyPrefix_, KeyBase_);
    } else {
      FirstNumber_ = FirstKey_.IsNull() ? 0.0 : FirstKey_.AsDouble();
      LastNumber_ = LastKey_.IsNull() ? 0.0 : LastKey_.AsDouble();
    }
  } catch (const rtl::Exception& error) {
    KeyField_ = -1;
    if (OnError)
      OnError(error.Message());
  }
}

double TDataSetModel::KeyNumber() const {
  if (KeyField_ < 0)
    return std::numeric_limits<double>::quiet_NaN();
  const db::TField& field = DataSet_.Fields(KeyField_);
  if (field.IsNull())
    return std::numeric_limits<double>::quiet_NaN();
  return TextKey_ ? TextNumber(field.AsString(), KeyPrefix_, KeyBase_) : field.AsFloat();
}

rtl::Variant TDataSetModel::KeyAt(double Fraction) const {
  const double number = FirstNumber_ + Fraction * (LastNumber_ - FirstNumber_);
  if (TextKey_)
    return rtl::Variant(NumberText(number, KeyPrefix_, KeyBase_));
  const db::TFieldType type = DataSet_.Fields(KeyField_).DataType();
  if (IsTime(type))
    return rtl::Variant::FromDateTime(number);
  if (type == db::TFieldType::ftFloat || type == db::TFieldType::ftCurrency ||
      type == db::TFieldType::ftBCD)
    return rtl::Variant(number);
  return rtl::Variant(static_cast<int64_t>(std::llround(number)));
}

TDataSetModel::TPosition TDataSetModel::Position() {
  TPosition at;
  const int row = CurrentRow();
  if (row < 0)
    return at;
  try {
    if (ExactPositions_) {
      at.Row = DataSet_.RecNo() - 1;
      at.Count = DataSet_.RecordCount();
      at.Exact = at.CountExact = true;
      return at;
    }
  } catch (const rtl::Exception&) {
    // placed as an estimate below
  }
  ReadCount();
  const int64_t size = static_cast<int64_t>(Rows_.size());
  at.Count = std::max(Count_, size);
  at.CountExact = CountExact_ || (AtFirst_ && AtLast_);
  if (AtFirst_ && AtLast_)
    at.Count = size; // the whole order is in the window
  if (AtFirst_) {
    at.Row = row;
    at.Exact = true;
  } else if (AtLast_) {
    at.Row = at.Count - (size - row);
    at.Exact = at.CountExact;
  } else {
    ReadKeyRange();
    // Not at an end: more records before the window and after it.
    const int64_t least = row + 1;
    const int64_t most = std::max(least, at.Count - (size - row) - 1);
    const double key = KeyNumber();
    const double span = LastNumber_ - FirstNumber_;
    double fraction = 0.5;
    if (!std::isnan(key) && span != 0)
      fraction = std::clamp((key - FirstNumber_) / span, 0.0, 1.0);
    at.Row =
        std::clamp(static_cast<int64_t>(std::llround(fraction * static_cast<double>(at.Count - 1))),
                   least, most);
  }
  return at;
}

int64_t TDataSetModel::StepBy(int64_t Rows) {
  int64_t moved = 0;
  if (!DataSet_.Active() || DataSet_.IsEmpty())
    return 0;
  try {
    for (; moved < Rows; ++moved) {
      DataSet_.Next();
      if (DataSet_.Eof())
        break;
    }
    for (; moved > Rows; --moved) {
      DataSet_.Prior();
      if (DataSet_.Bof())
        break;
    }
  } catch (const rtl::Exception& error) {
    if (OnError)
      OnError(error.Message());
  }
  Recentre();
  return moved;
}

void TDataSetModel::GoTo(void (db::TDataSet::*End)()) {
  if (!DataSet_.Active())
    return;
  try {
    (DataSet_.*End)();
  } catch (const rtl::Exception& error) {
    if (OnError)
      OnError(error.Message());
  }
  Recentre();
}

void TDataSetModel::GoFirst() {
  GoTo(&db::TDataSet::First);
}

void TDataSetModel::GoLast() {
  GoTo(&db::TDataSet::Last);
}

void TDataSetModel::SeekFraction(double Fraction) {
  if (!DataSet_.Active() || DataSet_.IsEmpty())
    return;
  if (Fraction <= 0)
    return GoFirst();
  if (Fraction >= 1)
    return GoLast();
  try {
    if (!ExactPositions_)
      ReadKeyRange();
    if (SeekNearest && KeyField_ >= 0 && !ExactPositions_) {
      SeekNearest(KeyAt(Fraction));
    } else {
      // Walk from the nearer of the ends and the current record, where positions are known.
      const TPosition at = Position();
      const int64_t target =
          std::llround(Fraction * static_cast<double>(std::max<int64_t>(at.Count - 1, 0)));
      const int64_t fromCurrent = target - at.Row;
      const int64_t fromLast = target - (at.Count - 1);
      if (ExactPositions_ && std::abs(fromCurrent) <= std::min(target, -fromLast)) {
        StepBy(fromCurrent);
      } else if (target <= -fromLast) {
        DataSet_.First();
        StepBy(target);
      } else {
        DataSet_.Last();
        StepBy(fromLast);
      }
      return;
    }
  } catch (const rtl::Exception& error) {
    if (OnError)
      OnError(error.Message());
  }
  Recentre();
}

} // namespace vclqt
