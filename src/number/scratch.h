// Scratch for the limb routines: one block the caller supplies, handed out
// in pieces. A routine takes its own pieces first and passes what is left
// (by value) to the routines it calls; when they return, the caller's view
// of the block is as it was, so a later phase may reuse the same limbs.
//
// A block also carries the transform path (tuning.h) whose work it was
// sized for: the *_work_size functions take the path, and the routines
// that dispatch on it read it here, so that every product, division and
// conversion beneath one call takes the path its caller chose (the
// machine's best at the num_* entry points, any available one in the
// tests) and fits the block sized for it. Pieces passed down keep it.
//
// A block that is too small for what an algorithm takes would corrupt
// memory silently. So in debug builds and under AddressSanitizer every
// take() checks the pieces against the block's size and aborts the process
// on an overrun; in a release build take() is a pointer bump and the arena
// is one pointer and the path's byte, passed in two registers.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "number/limbs.h"
#include "number/tuning.h"

#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
#define FWCALC_SCRATCH_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FWCALC_SCRATCH_CHECKS 1
#endif
#endif

namespace limb {

// The arena; kChecked selects the bounds check. Copies are cheap views.
template <bool kChecked>
class BasicScratch {
 public:
  // Over work[0..limbs), sized for `path`; work may be null when limbs is 0.
  BasicScratch(limb_t* work, std::size_t limbs, TransformPath path)
      : next_(work), left_(limbs), path_(path) {}

  // The next k limbs, whatever they hold.
  limb_t* take(std::size_t k) {
    if (k > left_) std::abort();  // the block was sized short of the algorithm
    left_ -= k;
    limb_t* p = next_;
    next_ += k;
    return p;
  }
  // Limbs not taken yet.
  std::size_t left() const { return left_; }
  // The transform path the block was sized for.
  TransformPath path() const { return path_; }

 private:
  limb_t* next_;
  std::size_t left_;
  TransformPath path_;
};

template <>
class BasicScratch<false> {
 public:
  BasicScratch(limb_t* work, std::size_t, TransformPath path) : next_(work), path_(path) {}
  limb_t* take(std::size_t k) {
    limb_t* p = next_;
    next_ += k;
    return p;
  }
  TransformPath path() const { return path_; }

 private:
  limb_t* next_;
  TransformPath path_;
};

#ifdef FWCALC_SCRATCH_CHECKS
inline constexpr bool kScratchChecked = true;
#else
inline constexpr bool kScratchChecked = false;
#endif

using Scratch = BasicScratch<kScratchChecked>;

}  // namespace limb
