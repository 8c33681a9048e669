// Arrays of megabytes that a client data set fills once and then reads or writes all over: a
// load's columns and the scratch of its order checks. They are placed in memory the kernel may
// back with 2 MiB pages (a request it is free to ignore), so that filling one takes a page
// fault per 2 MiB instead of per 4 KiB, and random reads over it do not each miss the
// processor's address cache. Smaller arrays come from the ordinary heap.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace cds {

struct TLargeArrayFree {
  void operator()(void* Memory) const noexcept { std::free(Memory); }
};
template <class T> using TLargeArray = std::unique_ptr<T[], TLargeArrayFree>;

// Bytes bytes, uninitialised, to be released with std::free. Raises std::bad_alloc.
void* AllocateLarge(size_t Bytes);
// The bytes AllocateLarge(Bytes) takes: Bytes, rounded up to whole 2 MiB pages from one such
// page on.
size_t LargeArrayBytes(size_t Bytes) noexcept;

// Count uninitialised values of a trivial type T. Raises std::bad_alloc.
template <class T> TLargeArray<T> MakeLargeArray(size_t Count) {
  return TLargeArray<T>(static_cast<T*>(AllocateLarge(Count * sizeof(T))));
}

} // namespace cds
