// The walk that the block divisions share: nn - dn = qn quotient limbs
// found in blocks of dn limbs from the top down, the odd-sized block first.
// Block k limbs at `pos` divides the window np[pos .. pos + k + dn), whose
// top dn limbs the previous block left below the divisor.
#pragma once

#include <cstddef>

namespace limb {

// The size of the first (topmost) block.
inline std::size_t first_quotient_block(std::size_t qn, std::size_t dn) {
  return qn % dn == 0 ? dn : qn % dn;
}

// Calls block(pos, k) for each block, from the top down; qn, dn >= 1.
template <class Block>
inline void for_each_quotient_block(std::size_t qn, std::size_t dn, Block block) {
  std::size_t k = first_quotient_block(qn, dn);
  std::size_t pos = qn - k;
  for (;;) {
    block(pos, k);
    if (pos == 0) return;
    pos -= dn;
    k = dn;
  }
}

}  // namespace limb
