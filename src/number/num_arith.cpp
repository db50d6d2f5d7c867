// Addition, subtraction, multiplication and division of fixed-width numbers,
// computed on 64-bit words. Buffers hold arbitrary byte widths and need not
// be aligned, so whole words are moved with memcpy and the partial top word
// (width not a multiple of 8) is handled on its own.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "alloc/alloc.h"
#include "number/carry_chain.h"
#include "number/divide.h"
#include "number/limbs.h"
#include "number/mul.h"
#include "number/ntt.h"
#include "number/num.h"
#include "number/scratch.h"
#include "number/word_bytes.h"

static_assert(std::endian::native == std::endian::little,
              "numbers are stored least significant byte first, like the machine's words");

namespace {

using limb::kInlineLimbs;
using limb::limb_t;
using limb::TransformPath;
using limb::bytes::load_part;
using limb::bytes::load_word;
using limb::bytes::store_part;
using limb::bytes::store_word;

// The path given to scratch for sizes below every path's transforms,
// where nothing beneath reads it.
constexpr TransformPath kNoTransform = TransformPath::scalar;

inline limb_t load_small(const std::uint8_t* p, std::int32_t width) {
  return width == 8 ? load_word(p) : load_part(p, static_cast<std::size_t>(width));
}
inline void store_small(std::uint8_t* p, limb_t w, std::int32_t width) {
  if (width == 8) {
    store_word(p, w);
  } else {
    store_part(p, w, static_cast<std::size_t>(width));
  }
}

// Whether a byte buffer may be read as limbs where it lies: limb-aligned.
// The limb routines live in other files and read and write it only through
// limb_t pointers there.
inline bool as_limbs(const std::uint8_t* p) {
  return reinterpret_cast<std::uintptr_t>(p) % alignof(limb_t) == 0;
}

// Limbs up to and including the highest non-zero byte of p[0..w).
inline std::size_t significant_limbs(const std::uint8_t* p, std::size_t w) {
  return (limb::significant_bytes(p, w) + 7) / 8;
}

// load_low and store_low (limbs.h) for a whole width, by words: at small
// widths a memcpy of variable length would be a library call.
inline void load_limbs(limb_t* x, const std::uint8_t* p, std::size_t w) {
  const std::size_t full = w / 8, part = w % 8;
  for (std::size_t i = 0; i < full; ++i) x[i] = load_word(p + 8 * i);
  if (part) x[full] = load_part(p + 8 * full, part);
}
inline void store_limbs(std::uint8_t* p, const limb_t* x, std::size_t w) {
  const std::size_t full = w / 8, part = w % 8;
  for (std::size_t i = 0; i < full; ++i) store_word(p + 8 * i, x[i]);
  if (part) store_part(p + 8 * full, x[full], part);
}

// The N limbs of a number of 8 (N - 1) + top bytes, 1 <= top <= 8, to and
// from limbs: whole words and one partial word, every size but `top` fixed.
template <std::size_t N>
inline void load_fixed(limb_t* x, const std::uint8_t* p, std::size_t top) {
  for (std::size_t i = 0; i + 1 < N; ++i) x[i] = load_word(p + 8 * i);
  x[N - 1] = top == 8 ? load_word(p + 8 * (N - 1)) : load_part(p + 8 * (N - 1), top);
}
template <std::size_t N>
inline void store_fixed(std::uint8_t* p, const limb_t* x, std::size_t top) {
  for (std::size_t i = 0; i + 1 < N; ++i) store_word(p + 8 * i, x[i]);
  if (top == 8) {
    store_word(p + 8 * (N - 1), x[N - 1]);
  } else {
    store_part(p + 8 * (N - 1), x[N - 1], top);
  }
}

// The low N limbs of x * y, N fixed, by columns: loops the compiler unrolls
// whole, for widths where a call into the general dispatch would cost more
// than the products themselves. Each column's products go into one
// accumulator of two limbs plus a count of its overflows, which carries
// into the next column, and the top column needs only its low limb, so its
// products are single-word multiplications. Rows would run a carry chain
// through every product and store and reload the result's limbs: at 7 and
// 8 limbs that cost a third more.
template <std::size_t N>
void mullo_fixed(limb_t* p, const limb_t* x, const limb_t* y) {
  using limb::dlimb_t;
  dlimb_t acc = 0;
  for (std::size_t k = 0; k + 1 < N; ++k) {
    limb_t over = 0;
    for (std::size_t i = 0; i <= k; ++i) {
      const dlimb_t m = static_cast<dlimb_t>(x[i]) * y[k - i];
      acc += m;
      // The next to top column's overflows would reach limb N only.
      if (k + 2 < N) over += acc < m;
    }
    p[k] = static_cast<limb_t>(acc);
    acc = (acc >> 64) | (static_cast<dlimb_t>(over) << 64);
  }
  limb_t top = static_cast<limb_t>(acc);
  for (std::size_t i = 0; i < N; ++i) top += x[i] * y[N - 1 - i];
  p[N - 1] = top;
}

// num_mul for widths of N = 2..8 limbs, the top one of `top` bytes.
template <std::size_t N>
void mul_fixed(std::uint8_t* a, const std::uint8_t* b, std::uint8_t* product, std::size_t top) {
  limb_t x[N], y[N], p[N];
  load_fixed<N>(x, a, top);
  load_fixed<N>(y, b, top);
  mullo_fixed<N>(p, x, y);
  store_fixed<N>(product, p, top);
  const limb_t zero[N] = {};
  store_fixed<N>(a, zero, top);
}

// Calls f(std::integral_constant<std::size_t, N>{}) for the N = 2..8 limbs
// that hold 8 < w <= 64 bytes: the one place that turns such a width into
// the fixed sizes the routines below are compiled for.
template <class F>
void with_fixed_limbs(std::size_t w, F&& f) {
  switch ((w - 1) / 8) {
    case 1:
      return f(std::integral_constant<std::size_t, 2>{});
    case 2:
      return f(std::integral_constant<std::size_t, 3>{});
    case 3:
      return f(std::integral_constant<std::size_t, 4>{});
    case 4:
      return f(std::integral_constant<std::size_t, 5>{});
    case 5:
      return f(std::integral_constant<std::size_t, 6>{});
    case 6:
      return f(std::integral_constant<std::size_t, 7>{});
    default:
      return f(std::integral_constant<std::size_t, 8>{});
  }
}

// num_mul for 8 < width <= 64: products of fixed size, in line, where a
// call into the general dispatch would cost more than the products.
void mul_up_to_8_limbs(std::uint8_t* a, const std::uint8_t* b, std::uint8_t* product,
                       std::size_t w) {
  const std::size_t top = (w - 1) % 8 + 1;
  with_fixed_limbs(w, [&](auto n) { mul_fixed<n()>(a, b, product, top); });
}

// num_divmod for widths of N = 2..8 limbs, the top one of `top` bytes:
// arrays on the stack, and the one- and two-limb divisors (the common
// ones) straight to their schoolbook routines, with no scratch to set up.
template <std::size_t N>
void divmod_fixed(std::uint8_t* dividend, const std::uint8_t* divisor, std::uint8_t* remainder,
                  std::size_t top) {
  limb_t x[N], y[N], q[N] = {}, r[N] = {};
  load_fixed<N>(x, dividend, top);
  load_fixed<N>(y, divisor, top);
  const std::size_t xn = limb::normalized(x, N);
  const std::size_t yn = limb::normalized(y, N);
  if (yn == 0) {
    // Every trial subtraction of zero succeeds: all quotient bits are one.
    for (limb_t& l : q) l = ~limb_t{0};
    store_fixed<N>(remainder, x, top);
    store_fixed<N>(dividend, q, top);
    return;
  }
  if (xn < yn || (xn == yn && limb::cmp(x, y, xn) < 0)) {
    store_fixed<N>(remainder, x, top);
    store_fixed<N>(dividend, q, top);
    return;
  }
  if (yn == 1 && xn <= 2) {
    limb_t rem = 0;
    std::size_t i = xn;
    if (y[0] >> 63) {
      --i;
      q[i] = limb::div_top(x[i], y[0], &rem);  // one division instruction fewer
    }
    while (i-- > 0) q[i] = limb::div_2by1_direct(rem, x[i], y[0], &rem);
    r[0] = rem;
  } else if (yn == 1) {
    r[0] = limb::divrem_1(q, x, xn, y[0]);
  } else if (yn == 2) {
    limb::div_qr_2(q, r, x, xn, y);
  } else {
    limb_t work[limb::divrem_work_size(N, N)];
    limb::divrem(q, r, x, xn, y, yn,
                 limb::Scratch(work, sizeof work / sizeof work[0], kNoTransform));
  }
  store_fixed<N>(dividend, q, top);
  store_fixed<N>(remainder, r, top);
}

// num_divmod for 8 < width <= 64.
void divmod_up_to_8_limbs(std::uint8_t* dividend, const std::uint8_t* divisor,
                          std::uint8_t* remainder, std::size_t w) {
  const std::size_t top = (w - 1) % 8 + 1;
  with_fixed_limbs(w, [&](auto n) { divmod_fixed<n()>(dividend, divisor, remainder, top); });
}

// num_divmod for 64 < width <= 8 kInlineLimbs, on limbs in stack scratch:
// whole words loaded and stored by word loops, no scan of the bytes.
void divmod_small(std::uint8_t* dividend, const std::uint8_t* divisor, std::uint8_t* remainder,
                  std::int32_t width) {
  static_assert(kInlineLimbs < limb::kDivideConquerLimbs);  // long division at most
  constexpr std::size_t kWork = limb::divrem_work_size(kInlineLimbs, kInlineLimbs);
  limb_t scratch[4 * kInlineLimbs + kWork];
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t n = limb::limbs_for(width);
  limb::Scratch pieces(scratch, sizeof scratch / sizeof scratch[0], kNoTransform);
  limb_t* x = pieces.take(n);
  limb_t* y = pieces.take(n);
  limb_t* q = pieces.take(n);
  limb_t* r = pieces.take(n);
  load_limbs(x, dividend, w);
  load_limbs(y, divisor, w);
  const std::size_t xn = limb::normalized(x, n);
  const std::size_t yn = limb::normalized(y, n);
  if (yn == 0) {
    // Every trial subtraction of zero succeeds: all quotient bits are one.
    std::memcpy(remainder, dividend, w);
    std::memset(dividend, 0xFF, w);
    return;
  }
  if (xn < yn || (xn == yn && limb::cmp(x, y, xn) < 0)) {
    std::memcpy(remainder, dividend, w);
    std::memset(dividend, 0, w);
    return;
  }
  const std::size_t qn = xn - yn + 1;
  limb::zero(q + qn, n - qn);
  limb::zero(r + yn, n - yn);
  limb::div_qr(q, r, x, xn, y, yn, pieces);
  store_limbs(dividend, q, w);
  store_limbs(remainder, r, w);
}

// The scratch of divmod_limbs for xn and yn significant limbs.
std::size_t divmod_limbs_work_size(std::size_t xn, std::size_t yn, TransformPath path) {
  const std::size_t qn = xn >= yn ? xn - yn + 1 : 0;
  return xn + 1 + yn + qn + (qn ? limb::div_qr_in_place_work_size(xn, yn, path) : 0);
}

// num_divmod for wider numbers, given the operands' significant limbs
// xn and yn >= 1, with scratch of divmod_limbs_work_size(xn, yn, path) limbs
// whatever it held. Only the significant limbs are loaded, so a small value
// in a wide number costs little beyond writing the results. The remainder
// is left in the dividend's limbs, and a divisor or a quotient of whole
// limbs at limb alignment is used where it lies (the quotient goes to the
// dividend's buffer, which is not read again), so that the scratch beside
// the division's own is one copy of the dividend.
void divmod_limbs(std::uint8_t* dividend, const std::uint8_t* divisor, std::uint8_t* remainder,
                  std::size_t w, std::size_t xn, std::size_t yn, limb::Scratch work) {
  limb_t* x = work.take(xn + 1);
  const bool divisor_in_place = as_limbs(divisor) && 8 * yn <= w;
  limb_t* y_copy = divisor_in_place ? nullptr : work.take(yn);
  const limb_t* y = divisor_in_place ? reinterpret_cast<const limb_t*>(divisor) : y_copy;
  if (xn >= yn) {
    limb::load_low(x, xn, dividend, w);
    if (y_copy != nullptr) limb::load_low(y_copy, yn, divisor, w);
  }
  if (xn < yn || (xn == yn && limb::cmp(x, y, xn) < 0)) {
    std::memcpy(remainder, dividend, w);
    std::memset(dividend, 0, w);
    return;
  }
  const std::size_t qn = xn - yn + 1;
  const bool quotient_in_place = as_limbs(dividend) && 8 * qn <= w;
  limb_t* q = quotient_in_place ? reinterpret_cast<limb_t*>(dividend) : work.take(qn);
  limb::div_qr_in_place(q, x, xn, y, yn, work);
  if (quotient_in_place) {
    std::memset(dividend + 8 * qn, 0, w - 8 * qn);
  } else {
    limb::store_low(dividend, w, q, qn);
  }
  limb::store_low(remainder, w, x, yn);
}

// num_add (kSub false) and num_sub (kSub true) at one width of up to 64
// bytes, known at compile time: the whole words in one chain of the carry
// flag, then the partial top word in pieces of 4, 2 and 1 bytes.
template <bool kSub, std::size_t kWidth>
int carry_width(std::uint8_t* dst, const std::uint8_t* src, unsigned char carry) {
  constexpr std::size_t full = kWidth / 8, part = kWidth % 8;
  unsigned char c = carry;
  if constexpr (full > 0) c = limb::chain::carry_fixed<kSub, full>(dst, dst, src, carry);
  return limb::chain::carry_part<kSub>(dst + 8 * full, src + 8 * full, part, c);
}

constexpr std::size_t kSmallCarryWidth = 64;
using CarryFn = int (*)(std::uint8_t*, const std::uint8_t*, unsigned char);

// carry_width for widths 1 .. kSmallCarryWidth, by width - 1: one indirect
// jump to code with every size fixed, where testing the width's bits would
// cost a branch each.
template <bool kSub, std::size_t... I>
constexpr std::array<CarryFn, sizeof...(I)> carry_table(std::index_sequence<I...>) {
  return {&carry_width<kSub, I + 1>...};
}
constexpr auto kAddSmall = carry_table<false>(std::make_index_sequence<kSmallCarryWidth>());
constexpr auto kSubSmall = carry_table<true>(std::make_index_sequence<kSmallCarryWidth>());

// num_add and num_sub beyond kSmallCarryWidth bytes, out of line so that the
// small widths pay for none of their registers: blocks of four words, the
// remaining words in straight-line code, then the partial top word.
template <bool kSub>
[[gnu::noinline]] int carry_wide(std::uint8_t* dst, const std::uint8_t* src, std::size_t w,
                                 unsigned char c) {
  const std::size_t blocks = w / 32, words = w / 8 % 4;
  c = kSub ? limb::chain::sub_words(dst, dst, src, 4 * blocks, c)
           : limb::chain::add_words(dst, dst, src, 4 * blocks, c);
  dst += 32 * blocks;
  src += 32 * blocks;
  switch (words) {
    case 1:
      c = limb::chain::carry_fixed<kSub, 1>(dst, dst, src, c);
      break;
    case 2:
      c = limb::chain::carry_fixed<kSub, 2>(dst, dst, src, c);
      break;
    case 3:
      c = limb::chain::carry_fixed<kSub, 3>(dst, dst, src, c);
      break;
    default:
      break;
  }
  return limb::chain::carry_part<kSub>(dst + 8 * words, src + 8 * words, w % 8, c);
}

}  // namespace

// num_add and num_sub start on a cache line of their own: a call at the
// small widths takes a few cycles, and where the linker happened to put
// the code moved that by up to half from one build to the next.
[[gnu::aligned(64)]] int num_add(std::uint8_t* dst, const std::uint8_t* src, std::int32_t width,
                                 int carry_in) {
  const std::size_t w = static_cast<std::size_t>(width);
  const auto c = static_cast<unsigned char>(carry_in);
  if (w < 8) return limb::chain::carry_part<false>(dst, src, w, c);
  if (w <= kSmallCarryWidth) return kAddSmall[w - 1](dst, src, c);
  if (w <= 2 * kSmallCarryWidth) {
    // The low 64 bytes in one straight chain, the rest as a small width.
    const unsigned char low = limb::chain::carry_fixed<false, 8>(dst, dst, src, c);
    return kAddSmall[w - kSmallCarryWidth - 1](dst + 64, src + 64, low);
  }
  return carry_wide<false>(dst, src, w, c);
}

[[gnu::aligned(64)]] int num_sub(std::uint8_t* dst, const std::uint8_t* src, std::int32_t width) {
  const std::size_t w = static_cast<std::size_t>(width);
  if (w < 8) return limb::chain::carry_part<true>(dst, src, w, 0);
  if (w <= kSmallCarryWidth) return kSubSmall[w - 1](dst, src, 0);
  if (w <= 2 * kSmallCarryWidth) {
    const unsigned char low = limb::chain::carry_fixed<true, 8>(dst, dst, src, 0);
    return kSubSmall[w - kSmallCarryWidth - 1](dst + 64, src + 64, low);
  }
  return carry_wide<true>(dst, src, w, 0);
}

namespace {

// num_mul beyond 32 bytes, out of line so that the small widths above pay
// for none of its stack.
[[gnu::noinline]] void mul_wide(std::uint8_t* a, const std::uint8_t* b, std::uint8_t* product,
                                std::int32_t width, TransformPath path) {
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t n = limb::limbs_for(width);
  const std::size_t an = significant_limbs(a, w), bn = significant_limbs(b, w);
  const std::size_t pn = std::min(n, an + bn);  // limbs of the product that may be non-zero
  const std::size_t work = limb::mullo_work_size(an, bn, pn, path);
  if (n <= kInlineLimbs && work == 0) {
    // Every limb of x, y and p is written before it is read: no zero-filling,
    // and word loops instead of calls to memcpy and memset.
    limb_t x[kInlineLimbs], y[kInlineLimbs], p[kInlineLimbs];
    const std::size_t full = w / 8, part = w % 8;
    for (std::size_t i = 0; i < full; ++i) {
      x[i] = load_word(a + 8 * i);
      y[i] = load_word(b + 8 * i);
    }
    if (part) {
      x[full] = load_part(a + 8 * full, part);
      y[full] = load_part(b + 8 * full, part);
    }
    limb::mullo(p, x, an, y, bn, n, limb::Scratch(nullptr, 0, path));
    for (std::size_t i = 0; i < full; ++i) {
      store_word(product + 8 * i, p[i]);
      store_word(a + 8 * i, 0);
    }
    if (part) {
      store_part(product + 8 * full, p[full], part);
      store_part(a + 8 * full, 0, part);
    }
    return;
  }
  // Long operands are multiplied where they lie when their buffers hold
  // whole limbs at limb alignment (the heap's blocks do), and the product
  // is written straight into its buffer when that holds its limbs: no
  // copies beside the product's own scratch.
  const std::size_t full = w / 8;  // whole limbs of each buffer
  const bool in_place = as_limbs(a) && as_limbs(b) && pn >= limb::kInPlaceMulLimbs;
  const bool direct = in_place && w % 8 == 0 && as_limbs(product);
  const std::size_t xn = std::min(an, full), yn = std::min(bn, full);
  // The call's one allocation, sized by the operands rather than the width.
  std::size_t limbs = in_place ? limb::mullo_work_size(xn, yn, pn, path) : work + an + bn;
  if (!direct) limbs += pn;
  ScratchArray<limb_t, 1> scratch(limbs);
  limb::Scratch pieces(scratch.get(), limbs, path);
  limb_t* p = direct ? reinterpret_cast<limb_t*>(product) : pieces.take(pn);
  if (!in_place) {
    limb_t* x = pieces.take(an);
    limb_t* y = pieces.take(bn);
    limb::load_low(x, an, a, w);
    limb::load_low(y, bn, b, w);
    limb::mullo(p, x, an, y, bn, pn, pieces);
  } else {
    // A partial top limb (an or bn limbs beyond `full`) lies partly past
    // the buffer: it is left out of the product and put back by hand. With
    // n limbs, a = a' + h B^(n-1) adds h b mod B^n = (h b[0] mod B) B^(n-1)
    // to the product; the top limbs' own product is past B^n.
    const auto* x = reinterpret_cast<const limb_t*>(a);
    const auto* y = reinterpret_cast<const limb_t*>(b);
    const limb_t xh = an > full ? load_part(a + 8 * full, w % 8) : 0;
    const limb_t yh = bn > full ? load_part(b + 8 * full, w % 8) : 0;
    limb::mullo(p, x, xn, y, yn, pn, pieces);
    if (xh != 0 || yh != 0) p[pn - 1] += xh * load_word(b) + yh * load_word(a);
  }
  if (direct) {
    std::memset(product + 8 * pn, 0, w - 8 * pn);
  } else {
    limb::store_low(product, w, p, pn);
  }
  std::memset(a, 0, w);
}

}  // namespace

void num_mul(std::uint8_t* a, const std::uint8_t* b, std::uint8_t* product, std::int32_t width) {
  if (width <= 8) {
    store_small(product, load_small(a, width) * load_small(b, width), width);
    store_small(a, 0, width);
    return;
  }
  const std::size_t w = static_cast<std::size_t>(width);
  if (w <= 64) {
    mul_up_to_8_limbs(a, b, product, w);
    return;
  }
  mul_wide(a, b, product, width, limb::detail::best_transform_path());
}

TransformPath num_fastest_path() { return limb::detail::best_transform_path(); }

void num_mul(std::uint8_t* a, const std::uint8_t* b, std::uint8_t* product, std::int32_t width,
             TransformPath path) {
  if (width <= 64) {
    num_mul(a, b, product, width);  // below every path's transforms
  } else {
    mul_wide(a, b, product, width, path);
  }
}

namespace {

// num_divmod beyond kInlineLimbs limbs, on `path`.
void divmod_wide(std::uint8_t* dividend, const std::uint8_t* divisor, std::uint8_t* remainder,
                 std::int32_t width, TransformPath path) {
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t xn = significant_limbs(dividend, w);
  const std::size_t yn = significant_limbs(divisor, w);
  if (yn == 0) {
    // Every trial subtraction of zero succeeds: all quotient bits are one.
    std::memcpy(remainder, dividend, w);
    std::memset(dividend, 0xFF, w);
    return;
  }
  // The one scratch block, sized by the operands' significant limbs.
  const std::size_t work = divmod_limbs_work_size(xn, yn, path);
  ScratchArray<limb_t, 1> scratch(work);
  divmod_limbs(dividend, divisor, remainder, w, xn, yn, limb::Scratch(scratch.get(), work, path));
}

}  // namespace

void num_divmod(std::uint8_t* dividend, const std::uint8_t* divisor, std::uint8_t* remainder,
                std::int32_t width) {
  const std::size_t w = static_cast<std::size_t>(width);
  if (width <= 8) {
    limb_t a = load_small(dividend, width);
    limb_t b = load_small(divisor, width);
    limb_t q = b ? a / b : ~limb_t{0};
    limb_t r = b ? a % b : a;
    store_small(dividend, q, width);
    store_small(remainder, r, width);
    return;
  }
  if (w <= 64) {
    divmod_up_to_8_limbs(dividend, divisor, remainder, w);
    return;
  }
  if (limb::limbs_for(width) <= kInlineLimbs) {
    divmod_small(dividend, divisor, remainder, width);
    return;
  }
  divmod_wide(dividend, divisor, remainder, width, limb::detail::best_transform_path());
}

void num_divmod(std::uint8_t* dividend, const std::uint8_t* divisor, std::uint8_t* remainder,
                std::int32_t width, TransformPath path) {
  if (limb::limbs_for(width) <= kInlineLimbs) {
    num_divmod(dividend, divisor, remainder, width);  // long division at most
  } else {
    divmod_wide(dividend, divisor, remainder, width, path);
  }
}
