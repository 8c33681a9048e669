// The buffer's columns: text in one arena per column, other values as variants.
#include "IBColumn.h"

#include "db/Compare.h"
#include "rtl/Strings.h"

namespace ib {

void TColumn::Push(rtl::Variant&& Value) {
  if (!Text_) {
    Values_.push_back(std::move(Value));
    return;
  }
  if (Value.IsNull() || Value.IsEmpty()) {
    Ends_.push_back((Bytes_.size()) | NullBit);
    return;
  }
  if (Value.VarType() == rtl::TVarType::String)
    Bytes_.append(Value.StringView());
  else
    Bytes_.append(Value.AsString());
  Ends_.push_back(Bytes_.size());
}

rtl::Variant TColumn::Get(size_t Row) const {
  if (!Text_)
    return Values_[Row];
  if (Ends_[Row] & NullBit)
    return rtl::Null();
  return rtl::Variant(TextAt(Row));
}

int TColumn::Compare(size_t A, size_t B, bool CaseInsensitive) const {
  if (!Text_)
    return db::CompareValues(Values_[A], Values_[B], CaseInsensitive);
  const bool nullA = (Ends_[A] & NullBit) != 0, nullB = (Ends_[B] & NullBit) != 0;
  if (nullA || nullB)
    return nullB - nullA;
  if (CaseInsensitive)
    return rtl::CompareText(TextAt(A), TextAt(B));
  const int c = TextAt(A).compare(TextAt(B));
  return (c > 0) - (c < 0);
}

void TColumn::Permute(const std::vector<uint32_t>& Order) {
  if (!Text_) {
    std::vector<rtl::Variant> sorted;
    sorted.reserve(Order.size());
    for (uint32_t row : Order)
      sorted.push_back(std::move(Values_[row]));
    Values_ = std::move(sorted);
    return;
  }
  std::vector<uint64_t> ends;
  std::string bytes;
  ends.reserve(Order.size());
  bytes.reserve(Bytes_.size());
  for (uint32_t row : Order) {
    if (Ends_[row] & NullBit) {
      ends.push_back(bytes.size() | NullBit);
      continue;
    }
    bytes.append(TextAt(row));
    ends.push_back(bytes.size());
  }
  Ends_ = std::move(ends);
  Bytes_ = std::move(bytes);
}

void TColumn::Clear() noexcept {
  Values_.clear();
  Ends_.clear();
  Bytes_.clear();
}

} // namespace ib
