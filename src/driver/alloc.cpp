#include "driver/alloc.h"

#include <cinttypes>
#include <cstdio>

void* alloc_zeroed(std::uint64_t size) {
  void* p = nullptr;
  // No object can be larger than PTRDIFF_MAX bytes, and the heap refuses
  // such sizes anyway; asking it would only make checked builds complain.
  if (size <= PTRDIFF_MAX) p = std::calloc(1, size ? static_cast<std::size_t>(size) : 1);
  if (p == nullptr) {
    std::printf("*** out of memory %" PRIu64 "\n", size);
    std::exit(1);  // flushes standard output on the way
  }
  return p;
}
