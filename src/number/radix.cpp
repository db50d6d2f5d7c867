// Decimal conversion by divide and conquer.
//
// The powers P_k = 10^(19*2^k) end in 19*2^k zero bits, so each is kept
// with its whole zero limbs cut off (P_k = P'_k * B^t_k): dividing by P_k
// is dividing the number's limbs above t_k by the shorter P'_k, and
// multiplying by P_k is multiplying by P'_k at an offset of t_k limbs.
// This takes about a third off every product and every division.
#include "number/radix.h"

#include <algorithm>
#include <cstring>

#include "number/digits.h"
#include "number/divide.h"
#include "number/mul.h"
#include "number/ntt_vector.h"

namespace limb {

namespace {

// Chunks that reading joins by single-limb steps before the halves are
// joined by multiplication.
constexpr std::size_t kJoinBaseChunks = 16;
constexpr int kMaxPowers = 48;

struct Powers {
  limb_t* p[kMaxPowers];       // P'_k (normalised in place where prepared)
  std::size_t pn[kMaxPowers];  // limbs of P'_k
  std::size_t tz[kMaxPowers];  // zero limbs cut off P_k
  int count;
  // P'_k with its reciprocal, for the powers long enough to divide by
  // Newton's method: one reciprocal serves every division by that power.
  PreparedDivisor prepared[kMaxPowers];
  bool has_prepared[kMaxPowers];
  std::size_t full(int k) const { return pn[k] + tz[k]; }
};

// Limbs that build_powers keeps the powers in when none exceeds `limit` + 1
// limbs.
std::size_t powers_work_size(std::size_t limit) { return 2 * limit + 2 * kMaxPowers + 4; }

// Builds P_0 .. P_{levels-1} in `area` (powers_work_size(limit) limbs),
// stopping early before a power whose square could exceed `limit` limbs.
// mul_work: mul_work_size_bound(limit + 1) limbs.
void build_powers(Powers& pw, limb_t* area, int levels, std::size_t limit, Scratch mul_work) {
  area[0] = kChunkBase;
  pw.p[0] = area;
  pw.pn[0] = 1;
  pw.tz[0] = 0;
  pw.count = 1;
  for (bool& h : pw.has_prepared) h = false;
  limb_t* next = area + 1;
  while (pw.count < levels && pw.count < kMaxPowers) {
    const int k = pw.count - 1;
    if (2 * pw.full(k) - 1 > limit) break;
    const std::size_t an = pw.pn[k];
    mul(next, pw.p[k], an, pw.p[k], an, mul_work);
    std::size_t z = 0;
    while (next[z] == 0) ++z;
    copy(next, next + z, 2 * an - z);
    pw.p[pw.count] = next;
    pw.pn[pw.count] = normalized(next, 2 * an - z);
    pw.tz[pw.count] = 2 * pw.tz[k] + z;
    next += pw.pn[pw.count];
    ++pw.count;
  }
}

// r = a * b with the longer operand first, as the multiplication prefers.
inline void mul_any(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
                    Scratch mul_work) {
  if (an >= bn) {
    mul(r, a, an, b, bn, mul_work);
  } else {
    mul(r, b, bn, a, an, mul_work);
  }
}

// Digits of x[0..xn) (which becomes zero) into out: exactly `pad` digits
// if pad > 0 (x < 10^pad), else without leading zeros, "0" for zero.
std::size_t to_decimal_basecase(limb_t* x, std::size_t xn, char* out, std::size_t pad) {
  // Room for the chunks of kToDecimalLimbs limbs, rounded up to whole passes.
  char buf[20 * kToDecimalLimbs + (kChunksPerPass + 1) * kChunkDigits];
  char* const end = buf + sizeof buf;
  char* p = end;
  xn = normalized(x, xn);
  while (xn > 0) {
    limb_t chunk[kChunksPerPass];
    next_low_chunks<kChunksPerPass>(x, &xn, chunk);
    for (limb_t c : chunk) {
      p -= kChunkDigits;
      digits::put_nineteen(c, p);
    }
  }
  while (p < end && *p == '0') ++p;
  std::size_t got = static_cast<std::size_t>(end - p);
  if (pad > 0) {
    std::memset(out, '0', pad - got);
    std::memcpy(out + pad - got, p, got);
    return pad;
  }
  if (got == 0) {
    out[0] = '0';
    return 1;
  }
  std::memcpy(out, p, got);
  return got;
}

// As to_decimal_basecase, into `out`, splitting x by the largest power
// that leaves a quotient at least as long as the remainder. x has room for
// xn + 1 limbs: the division by a prepared power leaves the remainder in
// x's own limbs, so only the quotient takes from `work`, and the halves
// recurse above it.
std::size_t to_decimal_rec(limb_t* x, std::size_t xn, DigitSink& out, std::size_t pad,
                           const Powers& pw, Scratch work) {
  xn = normalized(x, xn);
  if (xn < kToDecimalLimbs) {
    // A long pad over a short value (a low half of zero limbs, say) is
    // mostly leading zeros: they go out in pieces of their own.
    const std::size_t most = 20 * xn + 20;  // digits of xn limbs, with room to spare
    for (std::size_t zeros = pad > most ? pad - most : 0; zeros > 0;) {
      const std::size_t piece = std::min(zeros, kDigitPieceBytes);
      std::memset(out.room(piece), '0', piece);
      out.advance(piece);
      zeros -= piece;
    }
    const std::size_t short_pad = std::min(pad, most);
    const std::size_t got =
        to_decimal_basecase(x, xn, out.room(short_pad > 0 ? short_pad : most), short_pad);
    out.advance(got);
    return pad > 0 ? pad : got;
  }
  int k = 0;
  while (k + 1 < pw.count && 2 * pw.full(k + 1) <= xn + 1) ++k;
  const std::size_t t = pw.tz[k], pn = pw.pn[k], power_limbs = t + pn;
  const std::size_t low_digits = static_cast<std::size_t>(kChunkDigits) << k;
  const std::size_t qn = xn - power_limbs + 1;
  Scratch above = work;  // the quotient's limbs are free again once it is written
  limb_t* q = above.take(qn + 1);
  if (pw.has_prepared[k]) {
    div_qr_prepared_in_place(q, x + t, xn - t, pw.prepared[k], above);
  } else {
    Scratch div_work = above;
    limb_t* r = div_work.take(pn);
    div_qr(q, r, x + t, xn - t, pw.p[k], pn, div_work);
    copy(x + t, r, pn);
  }
  std::size_t high = pad > 0 ? pad - low_digits : 0;
  high = to_decimal_rec(q, qn, out, high, pw, above);
  // A low half of zero limbs still fills its places with zeros.
  return high + to_decimal_rec(x, power_limbs, out, low_digits, pw, work);
}

std::size_t to_decimal_limit(std::size_t xn) { return (xn + 1) / 2; }

// Value of the 19-digit chunk that ends `i` chunks from the end of p[0..len).
// A whole chunk is 3 digits and two groups of 8 taken a word at a time; only
// the first chunk of a run may be shorter.
inline limb_t chunk_value(const char* p, std::size_t len, std::size_t i) {
  std::size_t hi = len - kChunkDigits * i;
  if (hi >= static_cast<std::size_t>(kChunkDigits)) {
    const char* c = p + hi - kChunkDigits;
    const limb_t head = static_cast<limb_t>(c[0] - '0') * 100 +
                        static_cast<limb_t>(c[1] - '0') * 10 + static_cast<limb_t>(c[2] - '0');
    return (head * 100000000 + digits::parse_eight(c + 3)) * 100000000 +
           digits::parse_eight(c + 11);
  }
  limb_t v = 0;
  for (std::size_t j = 0; j < hi; ++j) v = v * 10 + static_cast<limb_t>(p[j] - '0');
  return v;
}

// From this many limbs of both factors, a join's product and its low
// product both go to the transforms.
std::size_t join_ntt_limbs() {
  return std::max(detail::ntt_threshold(), detail::mullo_ntt_threshold());
}

// d[0..rn) = (hi * P_j + lo) mod B^rn, where lo has b limbs, hi hn limbs,
// b < rn <= b + hn. d must not overlap hi or lo.
void join(limb_t* d, std::size_t rn, const limb_t* hi, std::size_t hn, const limb_t* lo,
          std::size_t b, const Powers& pw, int j, const detail::PreparedFactor* pf,
          Scratch mul_work) {
  const std::size_t t = pw.tz[j], pn = pw.pn[j];
  const std::size_t m = rn - t;  // product limbs kept
  hn = normalized(hi, hn);
  copy(d, lo, t);
  if (hn == 0) {
    copy(d + t, lo + t, b - t);
    zero(d + b, rn - b);
    return;
  }
  if (pf && hn >= join_ntt_limbs()) {
    // A product the multiplication would give the transforms too.
    const std::size_t keep = std::min(pn + hn, m);
    detail::ntt_mul_prepared(d + t, keep, hi, std::min(hn, keep), *pf, mul_work);
    zero(d + t + keep, m - keep);
  } else if (pn + hn <= m) {
    mul_any(d + t, pw.p[j], pn, hi, hn, mul_work);
    zero(d + t + pn + hn, m - pn - hn);
  } else {
    mullo(d + t, pw.p[j], pn, hi, hn < m ? hn : m, m, mul_work);
  }
  limb_t carry = add_n(d + t, d + t, lo + t, b - t);
  add_1(d + b, d + b, rn - b, carry);
}

// The value mod B^n of the digits p[0..len), len <= 19 * s, joined in
// a[0..s) and b[0..s); returns the array that holds it, in its low
// min(chunks, n) limbs.
limb_t* join_segment(const char* p, std::size_t len, std::size_t n, limb_t* a, limb_t* b,
                     const Powers& pw, Scratch mul_work) {
  const std::size_t chunks = (len + kChunkDigits - 1) / kChunkDigits;
  // 10^38, the multiplier of two chunks.
  constexpr dlimb_t kPairBase = static_cast<dlimb_t>(kChunkBase) * kChunkBase;
  for (std::size_t first = 0; first < chunks; first += kJoinBaseChunks) {
    const std::size_t last = first + kJoinBaseChunks < chunks ? first + kJoinBaseChunks : chunks;
    limb_t* v = a + first;
    std::size_t used = 0, room = 0;  // after `room` chunks, the value fits in room limbs
    std::size_t i = last;
    // Most significant first; an odd chunk count starts with one alone.
    if ((last - first) % 2 != 0) {
      v[0] = chunk_value(p, len, --i);
      used = v[0] != 0;
      room = 1;
    }
    while (i > first) {
      const dlimb_t add = static_cast<dlimb_t>(chunk_value(p, len, i - 1)) * kChunkBase +
                          chunk_value(p, len, i - 2);
      i -= 2;
      room += 2;
      limb_t top[2];
      mul_2_add(v, used, static_cast<limb_t>(kPairBase), static_cast<limb_t>(kPairBase >> 64),
                static_cast<limb_t>(add), static_cast<limb_t>(add >> 64), top);
      for (limb_t t : top) {
        if (used < room) v[used++] = t;
      }
      used = normalized(v, used);
    }
    zero(v + used, last - first - used);
  }
  limb_t* src = a;
  limb_t* dst = b;
  int j = 0;
  while ((std::size_t{1} << j) < kJoinBaseChunks) ++j;
  for (std::size_t bl = kJoinBaseChunks; bl < chunks; bl *= 2, ++j) {
    const std::size_t blocks = (chunks + bl - 1) / bl;
    // Where two joins or more multiply by the power through the
    // transforms, its transforms are made once for the level. With four
    // blocks or more a join is at most a quarter of the segment long, so
    // the transforms (3.4 to 5.2 times a join's length) and a join's
    // product still fit the scratch of the segment's longest product.
    Scratch work = mul_work;
    detail::PreparedFactor prepared;
    const detail::PreparedFactor* pf = nullptr;
    const std::size_t t = pw.tz[j], pn = pw.pn[j];
    const std::size_t top = std::min(2 * bl, n);  // the longest join's result
    if (blocks >= 4 && std::min(pn, bl) >= join_ntt_limbs() && top > t) {
      const detail::TransformPath path = detail::best_transform_path();
      const std::size_t prn = std::min(top - t, pn + bl);
      limb_t* store = work.take(detail::ntt_prepare_size(path, prn, bl, pn));
      detail::ntt_prepare(path, prepared, store, prn, bl, pw.p[j], pn, work);
      pf = &prepared;
    }
    std::size_t i = 0;
    for (; i + 1 < blocks; i += 2) {
      const std::size_t hn = chunks - (i + 1) * bl < bl ? chunks - (i + 1) * bl : bl;
      const std::size_t rn = bl + hn < n ? bl + hn : n;
      join(dst + i * bl, rn, src + (i + 1) * bl, hn, src + i * bl, bl, pw, j, pf, work);
      zero(dst + i * bl + rn, bl + hn - rn);
    }
    if (i < blocks) copy(dst + i * bl, src + i * bl, chunks - i * bl);
    limb_t* swap = src;
    src = dst;
    dst = swap;
  }
  return src;
}

// Chunks per segment: a power of two, at least the width's limbs unless
// the whole run is shorter.
std::size_t segment_chunks(std::size_t n, std::size_t len) {
  const std::size_t chunks = (len + kChunkDigits - 1) / kChunkDigits;
  std::size_t s = kJoinBaseChunks;
  while (s < n && s < chunks) s *= 2;
  return s;
}

}  // namespace

std::size_t reciprocal_power_limbs() {
  return detail::best_transform_path() == detail::TransformPath::ifma ? kReciprocalPowerLimbsIfma
                                                                      : kReciprocalPowerLimbs;
}

std::size_t to_decimal_work_size(std::size_t xn) {
  // The powers, with the reciprocals of the prepared ones after them (each
  // one limb longer than its power): a power of ten has 0.7 times the limbs
  // of its full length after its zero limbs are cut, and its full lengths
  // sum to at most 2 limit + 2 + kMaxPowers. Then the quotients of the
  // recursion, each at most three quarters of the number split, on top of
  // each other down one path; then the largest division's scratch, or the
  // making of a reciprocal. The squarings of the powers work beyond
  // powers_work_size(limit), which the rest covers.
  const std::size_t limit = to_decimal_limit(xn);
  // No power is longer than limit + 1 limbs. Below the reciprocals' length
  // (and Newton's) the divisions are by schoolbook or halving, whose
  // scratch is bounded by the divisor: sizing them for the longest power
  // instead would make the zero fill of the block cost more than a
  // mid-size number's digits.
  if (limit + 1 < std::min(reciprocal_power_limbs(), newton_limbs())) {
    const std::size_t d = limit + 1;
    // div_qr's copy of the dividend and divisor, the halving's product and
    // its multiplications (products of at most d limbs), and the remainder.
    const std::size_t divide = d + xn + 1 + 2 * d + mul_work_size_bound(d);
    return powers_work_size(limit) + 4 * xn + 2 * kMaxPowers +
           std::max(divide, mul_work_size_bound(d));
  }
  const std::size_t powers = 3 * limit + 8 * kMaxPowers + 8;
  const std::size_t divide =
      std::max(div_qr_prepared_in_place_work_size(limit + 1),
               kReciprocalPowerLimbs + div_qr_work_size_bound(xn, kReciprocalPowerLimbs));
  return powers + 4 * xn + 2 * kMaxPowers +
         std::max({divide, mul_work_size_bound(limit + 1), prepare_divisor_work_size(limit + 1)});
}

std::size_t to_decimal(limb_t* x, std::size_t xn, DigitSink& out, Scratch work) {
  Powers pw;
  const std::size_t limit = to_decimal_limit(xn);
  // The powers, their reciprocals and then the rest of the work lie one
  // after the other, with no gap between them: the squarings work beyond
  // the room the powers may need, each reciprocal is made beyond itself.
  limb_t* const area = work.take(0);
  {
    Scratch mul_work = work;
    mul_work.take(powers_work_size(limit));
    build_powers(pw, area, kMaxPowers, limit, mul_work);
  }
  limb_t* next = pw.p[pw.count - 1] + pw.pn[pw.count - 1];
  const std::size_t from = reciprocal_power_limbs();
  for (int k = 0; k < pw.count; ++k) {
    pw.has_prepared[k] = pw.pn[k] >= from;
    if (!pw.has_prepared[k]) continue;
    Scratch prepare_work = work;
    prepare_work.take(static_cast<std::size_t>(next - area) + pw.pn[k] + 1);
    prepare_divisor_in_place(pw.prepared[k], pw.p[k], pw.pn[k], next, prepare_work);
    next += pw.pn[k] + 1;
  }
  work.take(static_cast<std::size_t>(next - area));
  return to_decimal_rec(x, xn, out, 0, pw, work);
}

// Limbs of each of join_segment's two arrays: a segment's chunks, which
// only the first segment (at the start of the run) may have fewer of than s.
std::size_t segment_limbs(std::size_t s, std::size_t len) {
  return std::min(s, (len + kChunkDigits - 1) / kChunkDigits);
}

std::size_t from_decimal_work_size(std::size_t n, std::size_t len) {
  const std::size_t s = segment_chunks(n, len);
  return 2 * n + 2 * segment_limbs(s, len) + powers_work_size(s / 2) +
         std::max(mul_work_size_bound(s), mullo_work_size_bound(n));
}

void from_decimal(limb_t* x, std::size_t n, const char* p, std::size_t len, Scratch work) {
  const std::size_t s = segment_chunks(n, len);
  int levels = 0;
  while ((std::size_t{1} << levels) < s) ++levels;
  limb_t* mult = work.take(n);  // 10^(19 s) mod B^n
  limb_t* y = work.take(n);
  limb_t* a = work.take(segment_limbs(s, len));
  limb_t* b = work.take(segment_limbs(s, len));
  limb_t* area = work.take(powers_work_size(s / 2));
  Powers pw;  // the rest of work serves every multiplication
  build_powers(pw, area, levels, s / 2, work);

  // Segments of 19 s digits from the end; the first, at the start of the
  // run, takes what is left over.
  const std::size_t seg = kChunkDigits * s;
  const std::size_t first = len - seg * ((len - 1) / seg);
  const std::size_t chunks = (first + kChunkDigits - 1) / kChunkDigits;
  limb_t* v = join_segment(p, first, n, a, b, pw, work);
  const std::size_t vn = chunks < n ? chunks : n;
  copy(x, v, vn);
  zero(x + vn, n - vn);
  if (first == len) return;

  // More segments means s >= n: each later one shifts x by 10^(19 s),
  // which is P_{levels-1}^2, of which only the low n limbs matter.
  const int k = levels - 1;
  const std::size_t t2 = 2 * pw.tz[k];
  const std::size_t mn = t2 < n ? n - t2 : 0;  // limbs of the multiplier above its zeros
  if (mn > 0) mullo(mult, pw.p[k], pw.pn[k], pw.p[k], pw.pn[k], mn, work);
  for (std::size_t at = first; at < len; at += seg) {
    zero(y, t2 < n ? t2 : n);
    if (mn > 0) mullo(y + t2, x, mn, mult, mn, mn, work);
    v = join_segment(p + at, seg, n, a, b, pw, work);
    add_n(x, y, v, n);
  }
}

}  // namespace limb
