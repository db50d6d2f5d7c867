#include "number/radix_blocks.h"

#include <algorithm>
#include <array>

#include "number/radix.h"

namespace limb {
namespace {

// 5^1216, least significant limb first, built at compile time by 45 steps
// of a multiplication by 5^27, the largest power of five below 2^63.
constexpr std::array<limb_t, kBlockFactorLimbs> block_factor() {
  std::array<limb_t, kBlockFactorLimbs> p{};
  p[0] = 1;
  std::size_t n = 1;
  for (int done = 0; done < 1216;) {
    const int k = std::min(27, 1216 - done);
    limb_t f = 1;
    for (int i = 0; i < k; ++i) f *= 5;
    limb_t carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const dlimb_t t = static_cast<dlimb_t>(p[i]) * f + carry;
      p[i] = static_cast<limb_t>(t);
      carry = static_cast<limb_t>(t >> 64);
    }
    if (carry != 0) p[n++] = carry;
    done += k;
  }
  return p;
}
constexpr std::array<limb_t, kBlockFactorLimbs> kBlockFactor = block_factor();
static_assert(kBlockFactor[kBlockFactorLimbs - 1] != 0, "5^1216 fills 45 limbs");
static_assert(kBlockDigits == 64 * kBlockShiftLimbs && kBlockDigits == 64 * kChunkDigits);

// x[0..*xn) = the value of [cursor, end) mod B^m, by rows; returns end.
const char* rows(const char* cursor, const char* end, limb_t* x, std::size_t m, std::size_t* xn) {
  int k;
  const limb_t first = next_chunk(&cursor, end, &k);
  return read_decimal_rows(cursor, first, x, m, xn, end);
}

}  // namespace

void read_decimal_blocks(const char* digits, const char* end, limb_t* x, std::size_t m,
                         std::size_t* used, Scratch work) {
  limb_t* const block = work.take(kBlockLimbs);
  const std::size_t tn_max = m - kBlockShiftLimbs;
  limb_t* const t = work.take(tn_max);
  // The head, then whole blocks: the head takes what is over.
  const std::size_t len = static_cast<std::size_t>(end - digits);
  std::size_t head = len % kBlockDigits;
  if (head == 0) head = kBlockDigits;
  std::size_t xn;
  const char* cursor = rows(digits, digits + head, x, m, &xn);
  while (cursor != end) {
    std::size_t bn;
    cursor = rows(cursor, cursor + kBlockDigits, block, kBlockLimbs, &bn);
    if (xn == 0) {
      copy(x, block, bn);
      xn = bn;
      continue;
    }
    // x = block + x 5^1216 B^19 mod B^m: the product's limbs below
    // B^(m - 19) go above the block's lowest 19.
    const std::size_t tn = std::min(xn + kBlockFactorLimbs, tn_max);
    mullo(t, x, std::min(xn, tn), kBlockFactor.data(), kBlockFactorLimbs, tn, work);
    const std::size_t low = std::min(bn, kBlockShiftLimbs);
    copy(x, block, low);
    zero(x + low, kBlockShiftLimbs - low);
    // The block's upper limbs lie under the product's (tn >= 46 of them).
    // The sum needs no limb more: the block is below 5^1216 B^19, so
    // x 5^1216 B^19 + block < (x + 1) 5^1216 B^19, which the product's
    // limbs hold when it is whole; when it is cut to m - 19 limbs, what
    // would carry out lies beyond B^m.
    if (bn > kBlockShiftLimbs) {
      const std::size_t over = bn - kBlockShiftLimbs;
      const limb_t carry = add_n(x + kBlockShiftLimbs, t, block + kBlockShiftLimbs, over);
      add_1(x + kBlockShiftLimbs + over, t + over, tn - over, carry);
    } else {
      copy(x + kBlockShiftLimbs, t, tn);
    }
    xn = kBlockShiftLimbs + tn;
    xn = normalized(x, xn);
  }
  *used = xn;
}

}  // namespace limb
