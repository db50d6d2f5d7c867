#include "alloc/alloc.h"

#include <cinttypes>
#include <cstdio>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Large blocks are the scratch of products and divisions of long numbers,
// which touch every page of them once per operation: with the 4 KiB pages
// of a fresh block that is one fault per page, and the faults can cost more
// than the arithmetic. Offering the block's whole 2 MiB pages for huge
// pages (where the kernel grants them only on request) makes it one fault
// per 2 MiB, and the transforms' strided passes miss the TLB far less
// (division at 3 * 10^6 bytes takes half the time). A hint only: the block
// and its contents are the same either way. Not below 16 MiB: there the
// gain does not show, while a huge page the call touches only in part is
// resident whole, up to 2 MiB more than it uses, two widths at 10^6 bytes.
void offer_huge_pages(void* p, std::uint64_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  if (size < 8 * kHuge) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + size) & ~(kHuge - 1);
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)size;
#endif
}

}  // namespace

void* alloc_zeroed(std::uint64_t size) {
  void* p = nullptr;
  // No object can be larger than PTRDIFF_MAX bytes, and the heap refuses
  // such sizes anyway; asking it would only make checked builds complain.
  if (size <= PTRDIFF_MAX) p = std::calloc(1, size ? static_cast<std::size_t>(size) : 1);
  if (p == nullptr) {
    std::printf("*** out of memory %" PRIu64 "\n", size);
    std::exit(1);  // flushes standard output on the way
  }
  offer_huge_pages(p, size);
  return p;
}
