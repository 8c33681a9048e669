// Large arrays: aligned to and rounded up to whole 2 MiB pages, and marked for them.
#include "LargeArray.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace cds {
namespace {

constexpr size_t LargePage = size_t{2} << 20;

} // namespace

size_t LargeArrayBytes(size_t Bytes) noexcept {
  Bytes = std::max<size_t>(Bytes, 1);
  return Bytes < LargePage ? Bytes : (Bytes + LargePage - 1) / LargePage * LargePage;
}

void* AllocateLarge(size_t Bytes) {
  const size_t taken = LargeArrayBytes(Bytes);
  void* memory = nullptr;
  if (taken < LargePage) {
    memory = std::malloc(taken);
  } else {
    // Whole large pages only: the kernel backs a range with them only where it covers them.
    memory = std::aligned_alloc(LargePage, taken);
    if (memory != nullptr)
      ::madvise(memory, taken, MADV_HUGEPAGE); // a hint: a refusal leaves small pages
  }
  if (memory == nullptr)
    throw std::bad_alloc();
  return memory;
}

} // namespace cds
