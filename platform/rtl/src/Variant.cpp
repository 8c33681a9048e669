// Variant storage: construction, copy and release of the reference-counted payloads, and the
// variant-array operations.
#include <quorvel/rtl/Variant.h>

#include "VariantRep.h"
#include <quorvel/rtl/Exception.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace rtl {

// Holds strings and arrays in reference-counted heap blocks that several variants can share, while
// scalars sit inside the variant itself. Retain adds a count for a further holder; Release drops
// one and frees the block with the last. An array is one flat vector of variants beside its
// bounds, and FlatIndex checks a set of indices and turns it into a position in that vector.
// VarArrayPut goes through Unshare before it writes, so that other holders of the block keep the
// old contents.
const char* VarTypeName(TVarType Type) noexcept {
  switch (Type) {
  case TVarType::Empty:
    return "Empty";
  case TVarType::Null:
    return "Null";
  case TVarType::Boolean:
    return "Boolean";
  case TVarType::Integer:
    return "Integer";
  case TVarType::Int64:
    return "Int64";
  case TVarType::Double:
    return "Double";
  case TVarType::Decimal:
    return "Decimal";
  case TVarType::DateTime:
    return "DateTime";
  case TVarType::String:
    return "String";
  case TVarType::Array:
    return "Array";
  }
  return "Unknown";
}

// A decimal needs no block: the unscaled integer goes into the Int64 payload and the scale beside
// it, so 12.34 is kept as 1234 with scale 2.
Variant::Variant(TDecimal Value) noexcept : Type_(TVarType::Decimal), Scale_(Value.Scale) {
  Payload_.Int64 = Value.Unscaled;
}

// The size limit leaves room for the header and the closing zero, so that the whole block, not
// just the text, stays within 32 bits.
Variant::Variant(std::string_view Value) : Type_(TVarType::String) {
  // The header is eight bytes, so that a short text and its header share one small block.
  if (Value.size() > UINT32_MAX - sizeof(StringRep) - 1)
    throw EVariantError("text of " + std::to_string(Value.size()) +
                        " bytes is too long for a variant");
  // For "abc" this is 8 + 3 + 1 = 12 bytes. The block comes from raw operator new, which is why
  // Release ends it with a destructor call and operator delete, not a delete expression.
  void* block = ::operator new(sizeof(StringRep) + Value.size() + 1);
  StringRep* rep = new (block) StringRep{{1}, static_cast<uint32_t>(Value.size())};
  // An empty view may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!Value.empty())
    std::memcpy(rep->Data(), Value.data(), Value.size());
  rep->Data()[Value.size()] = '\0';
  Payload_.String = rep;
}

// Shares the Double payload with plain doubles; only the type tag tells the two apart.
Variant Variant::FromDateTime(TDateTime Value) noexcept {
  Variant v;
  v.Type_ = TVarType::DateTime;
  v.Payload_.Double = Value;
  return v;
}

// Relaxed order is enough: the block is already held by a count, so it cannot go away meanwhile,
// and adding one publishes no data.
void Variant::Retain() noexcept {
  if (Type_ == TVarType::String)
    Payload_.String->Refs.fetch_add(1, std::memory_order_relaxed);
  else if (Type_ == TVarType::Array)
    Payload_.Array->Refs.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// Drops one count of a block and answers whether it was the last. A count of 1 seen here is
// the caller's own: no other variant shares the block, so none can change the count meanwhile,
// and the block goes without a locked instruction.
bool DropLast(std::atomic<uint32_t>& Refs) noexcept {
  // The acquire load pairs with the release half of another holder's fetch_sub, so that holder's
  // last use of the block happens before it is freed here.
  return Refs.load(std::memory_order_acquire) == 1 ||
         Refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

} // namespace

void Variant::Release() noexcept {
  if (Type_ == TVarType::String) {
    if (DropLast(Payload_.String->Refs)) {
      Payload_.String->~StringRep();
      ::operator delete(Payload_.String);
    }
  } else if (Type_ == TVarType::Array) {
    // Deleting the array destroys its items, which in turn drop their own counts on nested strings
    // and arrays.
    if (DropLast(Payload_.Array->Refs))
      delete Payload_.Array;
  }
  // The payload keeps its old bits, but with the tag at Empty a second Release does nothing.
  Type_ = TVarType::Empty;
}

Variant& Variant::operator=(const Variant& Other) noexcept {
  if (this != &Other) {
    // Other may be an element of the array this variant holds. The copy takes its own count first,
    // so the value outlives the release of that array in the move assignment.
    Variant copy(Other);
    *this = std::move(copy);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& Other) noexcept {
  if (this != &Other) {
    Release();
    Type_ = Other.Type_;
    Scale_ = Other.Scale_;
    Payload_ = Other.Payload_;
    // The count moves over with the payload and is not touched; emptying the source keeps it from
    // dropping that same count later.
    Other.Type_ = TVarType::Empty;
  }
  return *this;
}

// Types must match before values are looked at, so an Integer 1 and an Int64 1 are unequal.
bool operator==(const Variant& A, const Variant& B) noexcept {
  if (A.Type_ != B.Type_)
    return false;
  switch (A.Type_) {
  case TVarType::Empty:
  case TVarType::Null:
    return true;
  case TVarType::Boolean:
    return A.Payload_.Boolean == B.Payload_.Boolean;
  case TVarType::Integer:
    return A.Payload_.Integer == B.Payload_.Integer;
  case TVarType::Int64:
    return A.Payload_.Int64 == B.Payload_.Int64;
  case TVarType::Double:
  case TVarType::DateTime:
    // Follows floating-point rules: a NaN is unequal even to itself, and 0.0 equals -0.0.
    return A.Payload_.Double == B.Payload_.Double;
  case TVarType::Decimal:
    return Compare(A.RawDecimal(), B.RawDecimal()) == 0;
  case TVarType::String:
    return A.StringView() == B.StringView();
  case TVarType::Array:
    // A shared block is equal without a look at its items. Otherwise the shape counts too: [0..2]
    // and [1..3] with the same items differ. The dimension counts are compared first because this
    // form of std::equal reads as many bounds from B as A has.
    return A.Payload_.Array == B.Payload_.Array ||
           (A.Payload_.Array->Bounds.size() == B.Payload_.Array->Bounds.size() &&
            std::equal(A.Payload_.Array->Bounds.begin(), A.Payload_.Array->Bounds.end(),
                       B.Payload_.Array->Bounds.begin(),
                       [](const TVarArrayBound& x, const TVarArrayBound& y) {
                         return x.LowBound == y.LowBound && x.HighBound == y.HighBound;
                       }) &&
            A.Payload_.Array->Items == B.Payload_.Array->Items);
  }
  return false;
}

// ---- variant arrays ------------------------------------------------------------------------

namespace {

const Variant::ArrayRep& CheckedArray(const Variant& V, const char* Operation) {
  if (!V.IsArray())
    throw EVariantError(std::string(Operation) + ": variant of type " + VarTypeName(V.VarType()) +
                        " is not an array");
  return *VariantAccess::Array(V);
}

// Dimensions are numbered from 1, so Dim 1 is Bounds[0]; the reference points into V's block and
// is good only while that block lives.
const TVarArrayBound& CheckedDim(const Variant& V, int Dim, const char* Operation) {
  const Variant::ArrayRep& rep = CheckedArray(V, Operation);
  if (Dim < 1 || static_cast<size_t>(Dim) > rep.Bounds.size())
    throw EVariantError(std::string(Operation) + ": dimension [" + std::to_string(Dim) +
                        "] not in array of " + std::to_string(rep.Bounds.size()) + " dimension(s)");
  return rep.Bounds[static_cast<size_t>(Dim - 1)];
}

// Row-major order, the last index moving fastest. With bounds [1..3] x [-2..2] and indices (2, 0),
// the first step gives 1 and the second 1 * 5 + 2 = 7.
size_t FlatIndex(const Variant::ArrayRep& Rep, std::span<const int32_t> Indices) {
  if (Indices.size() != Rep.Bounds.size())
    throw EVariantError("variant array of " + std::to_string(Rep.Bounds.size()) +
                        " dimension(s) indexed with " + std::to_string(Indices.size()) +
                        " index(es)");
  size_t flat = 0;
  for (size_t d = 0; d < Indices.size(); ++d) {
    const TVarArrayBound& b = Rep.Bounds[d];
    if (Indices[d] < b.LowBound || Indices[d] > b.HighBound)
      throw EVariantError("variant array index [" + std::to_string(Indices[d]) +
                          "] out of bounds [" + std::to_string(b.LowBound) + ".." +
                          std::to_string(b.HighBound) + "]");
    // Widened before subtracting: the extent of the full int32 range is 2^32, which would overflow
    // 32-bit arithmetic.
    const size_t extent = static_cast<size_t>(int64_t(b.HighBound) - b.LowBound + 1);
    flat = flat * extent + static_cast<size_t>(int64_t(Indices[d]) - b.LowBound);
  }
  return flat;
}

} // namespace

// V must hold an array. A sole holder gets its own block back; otherwise V moves to a copy of
// bounds and items. The copy is one level deep: nested arrays stay shared until they are written
// themselves.
Variant::ArrayRep* VariantAccess::Unshare(Variant& V) {
  Variant::ArrayRep* rep = V.Payload_.Array;
  if (rep->Refs.load(std::memory_order_acquire) == 1)
    return rep;
  auto* copy = new Variant::ArrayRep(rep->Bounds, rep->Items);
  V = FromArray(copy);
  return copy;
}

Variant VarArrayOf(std::span<const Variant> Values) {
  if (Values.size() > kVarArrayMaxElements)
    throw EVariantError("VarArrayOf: " + std::to_string(Values.size()) + " values are more than " +
                        std::to_string(kVarArrayMaxElements) + " elements");
  // The limit was checked above, before the size is narrowed to int32. Three values get the bounds
  // [0..2], and none gets [0..-1], an empty dimension.
  auto* rep = new Variant::ArrayRep({TVarArrayBound{0, static_cast<int32_t>(Values.size()) - 1}},
                                    std::vector<Variant>(Values.begin(), Values.end()));
  return VariantAccess::FromArray(rep);
}

Variant VarArrayOf(std::initializer_list<Variant> Values) {
  return VarArrayOf(std::span<const Variant>(Values.begin(), Values.size()));
}

namespace {

// "[1..3] x [-2..2]", every dimension's bounds, for the messages about an array's size.
std::string BoundsText(std::span<const TVarArrayBound> Bounds) {
  std::string text;
  for (const TVarArrayBound& b : Bounds) {
    if (!text.empty())
      text += " x ";
    text += "[" + std::to_string(b.LowBound) + ".." + std::to_string(b.HighBound) + "]";
  }
  return text;
}

} // namespace

Variant VarArrayCreate(std::span<const TVarArrayBound> Bounds) {
  if (Bounds.empty())
    throw EVariantError("VarArrayCreate: an array needs at least one dimension");
  bool hasEmptyDimension = false;
  for (const TVarArrayBound& b : Bounds) {
    // A high bound exactly one below the low bound means an empty dimension: [1..0] passes,
    // [1..-1] is reversed. The 64-bit arithmetic keeps the subtraction valid at the lowest int32.
    if (int64_t(b.HighBound) < int64_t(b.LowBound) - 1)
      throw EVariantError("VarArrayCreate: bounds [" + std::to_string(b.LowBound) + ".." +
                          std::to_string(b.HighBound) + "] are reversed");
    hasEmptyDimension = hasEmptyDimension || b.HighBound < b.LowBound;
  }
  // The product of the extents, checked against the limit before each step so that it never
  // wraps (an extent is at most 2^32, the running count at most the limit).
  size_t count = hasEmptyDimension ? 0 : 1;
  for (const TVarArrayBound& b : Bounds) {
    // An empty dimension makes the whole array empty, and stopping here also keeps the limit test
    // below from dividing by zero.
    if (count == 0)
      break;
    const auto extent = static_cast<size_t>(int64_t(b.HighBound) - b.LowBound + 1);
    if (extent > kVarArrayMaxElements / count)
      throw EVariantError("VarArrayCreate: bounds " + BoundsText(Bounds) + " hold more than " +
                          std::to_string(kVarArrayMaxElements) + " elements");
    count *= extent;
  }
  auto* rep = new Variant::ArrayRep(std::vector<TVarArrayBound>(Bounds.begin(), Bounds.end()),
                                    std::vector<Variant>(count));
  return VariantAccess::FromArray(rep);
}

Variant VarArrayCreate(std::initializer_list<TVarArrayBound> Bounds) {
  return VarArrayCreate(std::span<const TVarArrayBound>(Bounds.begin(), Bounds.size()));
}

int VarArrayDimCount(const Variant& Array) {
  return static_cast<int>(CheckedArray(Array, "VarArrayDimCount").Bounds.size());
}

int32_t VarArrayLowBound(const Variant& Array, int Dim) {
  return CheckedDim(Array, Dim, "VarArrayLowBound").LowBound;
}

int32_t VarArrayHighBound(const Variant& Array, int Dim) {
  return CheckedDim(Array, Dim, "VarArrayHighBound").HighBound;
}

Variant VarArrayGet(const Variant& Array, std::span<const int32_t> Indices) {
  const Variant::ArrayRep& rep = CheckedArray(Array, "VarArrayGet");
  return rep.Items[FlatIndex(rep, Indices)];
}

void VarArrayPut(Variant& Array, const Variant& Value, std::span<const int32_t> Indices) {
  // The indices are checked before anything is detached, so a bad index throws with Array
  // unchanged. The position stays right afterwards because the detached copy has the same bounds.
  const size_t flat = FlatIndex(CheckedArray(Array, "VarArrayPut"), Indices);
  // Copy the value first: it may be an element of the very array being detached.
  Variant copy = Value;
  // For an array put into itself, the copy above is a second holder, so Unshare detaches and the
  // element keeps the old block instead of forming a cycle.
  VariantAccess::Unshare(Array)->Items[flat] = std::move(copy);
}

// Answers an empty span, not an error, for a non-array and for an array without the List mark. The
// span views the array's own items, so it must not outlast that block.
std::span<const Variant> VarArrayListElements(const Variant& Array) noexcept {
  if (!Array.IsArray())
    return {};
  const Variant::ArrayRep& rep = *VariantAccess::Array(Array);
  return rep.List ? std::span<const Variant>(rep.Items) : std::span<const Variant>();
}

std::span<const Variant> VarArrayElements(const Variant& Array) {
  const Variant::ArrayRep& rep = CheckedArray(Array, "VarArrayElements");
  if (rep.Bounds.size() != 1)
    throw EVariantError("VarArrayElements: array has " + std::to_string(rep.Bounds.size()) +
                        " dimensions, not one");
  return rep.Items;
}

} // namespace rtl
