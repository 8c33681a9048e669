// Large arrays: mappings of whole 2 MiB pages, aligned to them and marked for them.
#include "LargeArray.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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
  if (taken < LargePage) {
    void* memory = std::malloc(taken);
    if (memory == nullptr)
      throw std::bad_alloc();
    return memory;
  }
  // One large page more than needed, so that an aligned run of them lies inside; the rest is
  // given back at once.
  if (taken > SIZE_MAX - LargePage)
    throw std::bad_alloc();
  void* mapped = ::mmap(nullptr, taken + LargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED)
    throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + LargePage - 1) / LargePage * LargePage;
  if (aligned > start)
    ::munmap(mapped, aligned - start);
  if (const size_t tail = start + taken + LargePage - (aligned + taken); tail > 0)
    ::munmap(reinterpret_cast<void*>(aligned + taken), tail);
  auto* memory = reinterpret_cast<void*>(aligned);
  ::madvise(memory, taken, MADV_HUGEPAGE); // a hint: a refusal leaves small pages
  return memory;
}

void TLargeArrayFree::operator()(void* Memory) const noexcept {
  if (Memory == nullptr)
    return;
  const size_t taken = LargeArrayBytes(Bytes);
  if (taken < LargePage)
    std::free(Memory);
  else
    ::munmap(Memory, taken);
}

} // namespace cds
