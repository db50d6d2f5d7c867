// Scratch for the limb routines: one block the caller supplies, handed out
// in pieces. A routine takes its own pieces first and passes what is left
// (by value) to the routines it calls; when they return, the caller's view
// of the block is as it was, so a later phase may reuse the same limbs.
//
// A block that is too small for what an algorithm takes would corrupt
// memory silently. So in debug builds and under AddressSanitizer every
// take() checks the pieces against the block's size and aborts the process
// on an overrun; in a release build take() is a pointer bump and the arena
// is one pointer, passed in a register.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "number/limbs.h"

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
  // Over work[0..limbs); work may be null when limbs is 0.
  BasicScratch(limb_t* work, std::size_t limbs) : next_(work), left_(limbs) {}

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

 private:
  limb_t* next_;
  std::size_t left_;
};

template <>
class BasicScratch<false> {
 public:
  BasicScratch(limb_t* work, std::size_t) : next_(work) {}
  limb_t* take(std::size_t k) {
    limb_t* p = next_;
    next_ += k;
    return p;
  }

 private:
  limb_t* next_;
};

#ifdef FWCALC_SCRATCH_CHECKS
inline constexpr bool kScratchChecked = true;
#else
inline constexpr bool kScratchChecked = false;
#endif

using Scratch = BasicScratch<kScratchChecked>;

}  // namespace limb
