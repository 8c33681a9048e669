// The heap representation behind array variants; private to this library.
#pragma once

#include "rtl/Variant.h"

#include <atomic>
#include <vector>

namespace rtl {

struct Variant::ArrayRep {
  std::atomic<uint32_t> Refs;         // variants sharing these elements
  std::vector<TVarArrayBound> Bounds; // one per dimension, the first dimension first
  std::vector<Variant> Items;         // row-major, the last dimension varying fastest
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
