/*
 * Moves numbers between byte strings and limb arrays, and compares, adds, subtracts and shifts
 * those arrays. Bytes are copied straight into limbs, which relies on a little-endian machine.
 * Carries and borrows go back to the caller, who can feed them into the next stretch of limbs.
 */
#include "number/limbs.h"

#include <algorithm>
#include <cstring>

#include "number/carry_chain.h"

namespace limb {

std::size_t significant_bytes(const std::uint8_t* src, std::size_t width) {
  std::size_t w = width;
  while (w >= 8) {
    std::uint64_t x;
    std::memcpy(&x, src + w - 8, 8);
    // Whole zero bytes at the top are dropped: x = 0x1234 has 51 leading zero bits, 51 / 8 = 6, so
    // w = 8 gives 2.
    if (x != 0) return w - static_cast<std::size_t>(__builtin_clzll(x)) / 8;
    w -= 8;
  }
  while (w > 0 && src[w - 1] == 0) --w;
  return w;
}

void load_low(limb_t* dst, std::size_t k, const std::uint8_t* src, std::size_t width) {
  if (k == 0) return;
  const std::size_t bytes = std::min(8 * k, width);
  // Must precede the copy: with k = 2 and width = 11 it clears limb 1, whose low three bytes the
  // copy then fills.
  zero(dst + bytes / 8, k - bytes / 8);  // and the partial top limb
  std::memcpy(dst, src, bytes);
}

void store_low(std::uint8_t* dst, std::size_t width, const limb_t* src, std::size_t k) {
  const std::size_t bytes = std::min(8 * k, width);
  std::memcpy(dst, src, bytes);
  if (bytes < width) std::memset(dst + bytes, 0, width - bytes);
}

void zero(limb_t* r, std::size_t n) {
  if (n) std::memset(r, 0, n * sizeof(limb_t));
}

void copy(limb_t* r, const limb_t* a, std::size_t n) {
  if (n && r != a) std::memmove(r, a, n * sizeof(limb_t));
}

int cmp(const limb_t* a, const limb_t* b, std::size_t n) {
  while (n-- > 0) {
    if (a[n] != b[n]) return a[n] < b[n] ? -1 : 1;
  }
  return 0;
}

limb_t add_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, limb_t carry) {
  return chain::add_words(r, a, b, n, static_cast<unsigned char>(carry));
}

limb_t sub_n(limb_t* r, const limb_t* a, const limb_t* b, std::size_t n, limb_t borrow) {
  return chain::sub_words(r, a, b, n, static_cast<unsigned char>(borrow));
}

limb_t add_1(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
  for (std::size_t i = 0; i < n; ++i) {
    limb_t s = a[i] + b;
    // The sum wrapped exactly when it is below b; from here on b is 0 or 1.
    b = s < b;
    r[i] = s;
  }
  return b;
}

limb_t sub_1(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
  for (std::size_t i = 0; i < n; ++i) {
    limb_t x = a[i];
    r[i] = x - b;
    b = x < b;
  }
  return b;
}

limb_t shift_left(limb_t* r, const limb_t* a, std::size_t n, int s) {
  // Shifting a limb by 64 - 0 would be undefined.
  if (s == 0) {
    copy(r, a, n);
    return 0;
  }
  const limb_t out = a[n - 1] >> (64 - s);
  // Runs downwards so that with r == a each a[i - 1] is read before it is overwritten.
  for (std::size_t i = n - 1; i > 0; --i) r[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
  r[0] = a[0] << s;
  return out;
}

void shift_right_from(limb_t* r, const limb_t* a, std::size_t n, int s) {
  if (s == 0) {
    copy(r, a, n);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) r[i] = (a[i] >> s) | (a[i + 1] << (64 - s));
}

}  // namespace limb
