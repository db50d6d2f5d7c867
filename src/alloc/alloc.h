// The program's one allocation routine, and scratch blocks built on it.
// Its failure exit belongs to the console program, but the numbers need it
// as much as the driver does, so it is a library of its own (fwcalc_alloc)
// beneath both layers: this header may include nothing of the calculator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// Returns a new block of `size` zero bytes (a valid block for 0). Never
// returns without one: when the memory cannot be had it writes
// "*** out of memory <size>\n" to standard output and exits with status 1,
// flushing what standard output still holds. A negative signed size that
// was widened to 64 bits arrives as 2^64 + size and always fails.
// The caller releases the block with std::free.
void* alloc_zeroed(std::uint64_t size);

// Owns a block from alloc_zeroed and releases it with std::free.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using OwnedBlock = std::unique_ptr<T[], FreeDeleter>;

// A zero-filled array of `n` elements that lives as long as the object.
// Up to kInline elements live in the object itself (so small widths never
// touch the heap); larger arrays come from alloc_zeroed.
template <class T, std::size_t kInline>
class ScratchArray {
 public:
  explicit ScratchArray(std::size_t n) {
    if (n <= kInline) {
      p_ = inline_;
      if (n) std::memset(inline_, 0, n * sizeof(T));
    } else {
      p_ = static_cast<T*>(alloc_zeroed(static_cast<std::uint64_t>(n) * sizeof(T)));
    }
  }
  ~ScratchArray() {
    if (p_ != inline_) std::free(p_);
  }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;

  T* get() { return p_; }

 private:
  T* p_;
  T inline_[kInline];
};
