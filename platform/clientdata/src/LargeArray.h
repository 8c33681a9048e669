// Arrays of megabytes that a client data set fills once and then reads or writes all over: a
// load's columns and the scratch of its order checks. They are mapped on their own, apart from
// the heap, in whole 2 MiB pages the kernel is asked to back with large pages (a request it is
// free to ignore), so that filling one takes a page fault per 2 MiB instead of per 4 KiB,
// random reads over it do not each miss the processor's address cache, and its memory goes
// back to the system the moment it is released. Smaller arrays come from the ordinary heap.
#pragma once

#include <cstddef>
#include <memory>

namespace cds {

// Releases what AllocateLarge gave for Bytes bytes.
struct TLargeArrayFree {
  size_t Bytes = 0; // as asked of AllocateLarge
  void operator()(void* Memory) const noexcept;
};
template <class T> using TLargeArray = std::unique_ptr<T[], TLargeArrayFree>;

// Bytes bytes, uninitialised, to be released by TLargeArrayFree{Bytes}. Raises std::bad_alloc.
void* AllocateLarge(size_t Bytes);
// The bytes AllocateLarge(Bytes) takes: Bytes, rounded up to whole 2 MiB pages from one such
// page on.
size_t LargeArrayBytes(size_t Bytes) noexcept;

// Count uninitialised values of a trivial type T. Raises std::bad_alloc.
template <class T> TLargeArray<T> MakeLargeArray(size_t Count) {
  const size_t bytes = Count * sizeof(T);
  return TLargeArray<T>(static_cast<T*>(AllocateLarge(bytes)), TLargeArrayFree{bytes});
}

} // namespace cds
