// The heap representation behind array variants; private to this library.
#pragma once

#include <quorvel/rtl/Variant.h>

#include <atomic>
#include <utility>
#include <vector>

namespace rtl {

struct Variant::ArrayRep {
  // A block held by one variant, with the given bounds and elements.
  ArrayRep(std::vector<TVarArrayBound> TheBounds, std::vector<Variant> TheItems)
      : Refs(1), Bounds(std::move(TheBounds)), Items(std::move(TheItems)),
        List(Bounds.size() == 1 && Bounds[0].LowBound == 0) {}

  std::atomic<uint32_t> Refs;         // variants sharing these elements
  std::vector<TVarArrayBound> Bounds; // one per dimension, the first dimension first
  std::vector<Variant> Items;         // row-major, the last dimension varying fastest
  // One dimension from 0, the usual list of values: known without reading Bounds (a block of
  // its own, one more cache line for every key a search reads).
  bool List;
};

struct VariantAccess {
  static Variant::ArrayRep* Array(const Variant& V) noexcept { return V.Payload_.Array; }
  static Variant FromArray(Variant::ArrayRep* Rep) noexcept {
    Variant v;
    v.Type_ = TVarType::Array;
    v.Payload_.Array = Rep;
    return v;
  }
  // Makes V the only owner of its array block, copying the elements if it was shared.
  static Variant::ArrayRep* Unshare(Variant& V);
};

} // namespace rtl
