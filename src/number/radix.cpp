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
#include "number/mul_adx.h"
#include "number/ntt.h"
#include "number/radix_fixed.h"

namespace limb {

namespace {

constexpr int kMaxPowers = 48;

struct Powers {
  limb_t* p[kMaxPowers];       // P'_k (normalised in place where it has a reciprocal)
  std::size_t pn[kMaxPowers];  // limbs of P'_k
  std::size_t tz[kMaxPowers];  // zero limbs cut off P_k
  int count;
  // For the powers long enough to divide by Newton's method (div_qr_top):
  // the normalising shift, the reciprocal of the top h[k] limbs of P'_k,
  // and the length of the quotient blocks. One reciprocal serves every
  // division by that power; recip[k] is null for the shorter powers.
  const limb_t* recip[kMaxPowers];
  std::size_t h[kMaxPowers];
  std::size_t block[kMaxPowers];
  BlockRemainder how[kMaxPowers];
  int shift[kMaxPowers];
  std::size_t full(int k) const { return pn[k] + tz[k]; }
};

// r = a * b with the longer operand first, as the multiplication prefers.
inline void mul_any(limb_t* r, const limb_t* a, std::size_t an, const limb_t* b, std::size_t bn,
                    Scratch mul_work) {
  if (an >= bn) {
    mul(r, a, an, b, bn, mul_work);
  } else {
    mul(r, b, bn, a, an, mul_work);
  }
}

// From this many limbs of both factors, a join's product and its low
// product both go to the transforms.
std::size_t join_ntt_limbs(TransformPath path) {
  return std::max(ntt_threshold(path), mullo_ntt_threshold(path));
}

// How the long products of a conversion are cut. No piece is longer than
// `cap` limbs. Where `limit` is given, the conversion keeps the memory it
// touches below it: a product whose scratch would pass it is cut into as
// many pieces as bring it under (choose_cut), the fewest for their cost.
// The scratch of a product in the transforms' range is 3 to 5 times its
// length, several times the number for the top joins of a reading; in
// pieces, it is that of the pieces, for a little more time.
// `spare`, when given, is spare_n limbs outside the scratch that nothing
// holds while the products are made (the result of a reading, before its
// last join): each product that fits is made there rather than in the
// scratch, which leaves its multiplication that much more room. `path`
// is the one the products take, whose scratch the cuts weigh.
struct Cuts {
  std::size_t cap;
  TransformPath path;
  const limb_t* limit = nullptr;
  limb_t* spare = nullptr;
  std::size_t spare_n = 0;
  // Where a product of k limbs goes: the spare limbs, or the next of work.
  limb_t* product(std::size_t k, Scratch& work) const {
    return spare != nullptr && k <= spare_n ? spare : work.take(k);
  }
  // Limbs of the scratch such a product takes.
  std::size_t product_scratch(std::size_t k) const {
    return spare != nullptr && k <= spare_n ? 0 : k;
  }
};

// The limbs from work's next one up to cuts.limit, or SIZE_MAX without one.
std::size_t room_of(const Cuts& cuts, Scratch work) {
  if (cuts.limit == nullptr) return SIZE_MAX;
  const limb_t* at = work.take(0);
  return cuts.limit > at ? static_cast<std::size_t>(cuts.limit - at) : 0;
}

// The most pieces choose_cut makes of either operand.
constexpr std::size_t kMaxCutPieces = 8;

// Pieces of a product of an by bn limbs, m of it kept: na x nb even ones
// of la and lb limbs.
struct Cut {
  std::size_t na, nb, la, lb;
};
Cut even_cut(std::size_t an, std::size_t bn, std::size_t na, std::size_t nb) {
  const std::size_t la = (an + na - 1) / na, lb = (bn + nb - 1) / nb;
  return {(an + la - 1) / la, (bn + lb - 1) / lb, la, lb};
}
// Scratch the pieces take at once in add_product: a piece's product and
// its multiplication; in add_high_product (`in_place`) also a limb for
// each pair of pieces and, with more pieces of a than one, a copy of a
// piece of b.
std::size_t cut_scratch(const Cut& c, std::size_t m, bool in_place, const Cuts& cuts) {
  const std::size_t keep = std::min(c.la + c.lb, m);
  const std::size_t ka = std::min(c.la, keep), kb = std::min(c.lb, keep);
  const bool copy = in_place && c.na > 1;  // of a piece of b: in the spare limbs if they hold it
  const std::size_t held = (in_place ? c.na * c.nb : 0) +
                           (copy && cuts.product_scratch(c.la + 2 * c.lb) != 0 ? c.lb : 0);
  return held + cuts.product_scratch(c.la + c.lb) +
         mul_work_size(std::max(ka, kb), std::min(ka, kb), cuts.path);
}

// The cut of a product by `cuts`: pieces of at most cap limbs; and where
// those would take more than `room` limbs, of the cuts that take no more,
// the one whose multiplications cost least (their scratch stands for
// their cost: about the transforms' length), or failing all, the one that
// takes least. No piece is cut below the transforms' range, where the
// scratch of a product is no smaller beside its length (Toom's is about
// 6 times it) and its time grows faster than its length.
Cut choose_cut(std::size_t an, std::size_t bn, std::size_t m, const Cuts& cuts, std::size_t room,
               bool in_place) {
  const Cut first =
      even_cut(an, bn, (an + cuts.cap - 1) / cuts.cap, (bn + cuts.cap - 1) / cuts.cap);
  if (room == SIZE_MAX || cut_scratch(first, m, in_place, cuts) <= room) return first;
  Cut fit = first, least = first;
  std::size_t fit_cost = SIZE_MAX, least_scratch = SIZE_MAX;
  for (std::size_t na = first.na; na <= std::max(first.na, kMaxCutPieces); ++na) {
    for (std::size_t nb = first.nb; nb <= std::max(first.nb, kMaxCutPieces); ++nb) {
      const Cut c = even_cut(an, bn, na, nb);
      if (c.na != na || c.nb != nb) continue;  // the same pieces as a cut already seen
      if ((na > first.na || nb > first.nb) && std::min(c.la, c.lb) < join_ntt_limbs(cuts.path)) {
        continue;
      }
      const std::size_t scratch = cut_scratch(c, m, in_place, cuts);
      const std::size_t keep = std::min(c.la + c.lb, m);
      const std::size_t ka = std::min(c.la, keep), kb = std::min(c.lb, keep);
      const std::size_t cost =
          na * nb * (mul_work_size(std::max(ka, kb), std::min(ka, kb), cuts.path) + keep);
      if (scratch <= room && cost < fit_cost) {
        fit = c;
        fit_cost = cost;
      }
      if (scratch < least_scratch) {
        least = c;
        least_scratch = scratch;
      }
    }
  }
  return fit_cost != SIZE_MAX ? fit : least;
}

// r[off..m) += T[0..keep) mod B^m, off + keep <= m. With `top` given,
// r holds m - 1 limbs and *top is limb m - 1.
inline void add_at(limb_t* r, std::size_t m, limb_t* top, std::size_t off, const limb_t* T,
                   std::size_t keep) {
  if (top == nullptr) {
    add_1(r + off + keep, r + off + keep, m - off - keep, add_n(r + off, r + off, T, keep));
    return;
  }
  const std::size_t low = m - 1, k = std::min(keep, low - std::min(off, low));
  limb_t carry = add_n(r + off, r + off, T, k);
  if (off + k < low) carry = add_1(r + off + k, r + off + k, low - off - k, carry);
  *top += carry + (keep > k ? T[k] : 0);
}

// r[0..m) += (a * b) mod B^m, m >= 1, an, bn >= 1, each product taken on
// its own and added, in the pieces of choose_cut (with `top` given, r
// holds m - 1 limbs and *top is the last, as add_at): the scratch of a
// product grows with its length (3 to 5 times it in the transforms'
// range), and the longest joins and squarings of a long number would need
// several times the number's size for one whole product. Cut into pieces
// as long as the shorter operand the products cost about what the whole
// one does; shorter pieces cost more. work: piece_product_work_size(c)
// limbs, c = cuts.cap or the longer operand's length if that is less.
void add_product(limb_t* r, std::size_t m, const limb_t* a, std::size_t an, const limb_t* b,
                 std::size_t bn, const Cuts& cuts, Scratch work, limb_t* top = nullptr) {
  const Cut cut = choose_cut(an, bn, m, cuts, room_of(cuts, work), false);
  const std::size_t la = cut.la, lb = cut.lb;
  for (std::size_t i = 0; i < an; i += la) {
    for (std::size_t j = 0; j < bn && i + j < m; j += lb) {
      const std::size_t pa = std::min(la, an - i), pb = std::min(lb, bn - j);
      const std::size_t off = i + j, keep = std::min(pa + pb, m - off);
      Scratch piece = work;
      limb_t* T = cuts.product(pa + pb, piece);
      // Limbs of a piece at keep or above count for nothing.
      mul_any(T, a + i, std::min(pa, keep), b + j, std::min(pb, keep), piece);
      add_at(r, m, top, off, T, keep);
    }
  }
}
std::size_t piece_product_work_size(std::size_t cap) {
  return 2 * cap + mul_work_size_bound(2 * cap);
}

// The pieces of the longest products in converting a number of n limbs:
// an eighth of it, so that beside the number (or its chunks) and the
// powers the scratch stays within a few times the number; but no
// product below kMinPieceLimbs is cut, where the pieces' cost would show
// and their memory would not.
std::size_t piece_cap(std::size_t n) { return std::max<std::size_t>(n / 8, kMinPieceLimbs); }

// The first powers, P'_0 .. P'_{kTablePowers-1}, made at compile time as
// build_powers makes them (the square of the one before, its zero limbs
// cut), so that the conversions of a few hundred limbs, which need no
// others, square nothing: there the squarings were a tenth of a print.
constexpr int kTablePowers = 8;
constexpr std::size_t kTableLimbs = 256;
struct PowerTable {
  limb_t limbs[kTableLimbs] = {};
  std::size_t at[kTablePowers] = {}, pn[kTablePowers] = {}, tz[kTablePowers] = {};
};
constexpr PowerTable make_power_table() {
  PowerTable t;
  t.limbs[0] = kChunkBase;
  t.pn[0] = 1;
  for (int k = 0; k + 1 < kTablePowers; ++k) {
    const limb_t* a = t.limbs + t.at[k];
    const std::size_t an = t.pn[k];
    limb_t sq[kTableLimbs] = {};
    for (std::size_t i = 0; i < an; ++i) {
      limb_t carry = 0;
      for (std::size_t j = 0; j < an; ++j) {
        const dlimb_t v = static_cast<dlimb_t>(a[i]) * a[j] + sq[i + j] + carry;
        sq[i + j] = static_cast<limb_t>(v);
        carry = static_cast<limb_t>(v >> 64);
      }
      sq[i + an] = carry;
    }
    std::size_t z = 0, n = 2 * an;
    while (sq[z] == 0) ++z;
    while (sq[n - 1] == 0) --n;
    t.at[k + 1] = t.at[k] + an;
    t.pn[k + 1] = n - z;
    t.tz[k + 1] = 2 * t.tz[k] + z;
    for (std::size_t i = z; i < n; ++i) t.limbs[t.at[k + 1] + i - z] = sq[i];
  }
  return t;
}
constexpr PowerTable kPowerTable = make_power_table();
static_assert(kPowerTable.at[kTablePowers - 1] + kPowerTable.pn[kTablePowers - 1] <= kTableLimbs);

// Limbs that build_powers keeps the powers in when none exceeds `limit` + 1
// limbs.
std::size_t powers_work_size(std::size_t limit) { return 2 * limit + 2 * kMaxPowers + 4; }

// Builds P_0 .. P_{levels-1} at the start of `work`, one after the other,
// stopping early before a power whose square could exceed `limit` limbs;
// they end within powers_work_size(limit) limbs. Each squaring works
// just beyond its square, so that the limbs touched stay together.
// Squarings of powers longer than cuts.cap limbs, or whose scratch would
// pass cuts.limit, go in pieces (add_product). work:
// powers_work_size(limit) limbs and beyond them
// mul_work_size_bound(limit + 1), or piece_product_work_size(cuts.cap) if
// some power to square is longer than cuts.cap.
void build_powers(Powers& pw, Scratch work, int levels, std::size_t limit, const Cuts& cuts) {
  limb_t* const area = work.take(0);
  area[0] = kChunkBase;
  pw.p[0] = area;
  pw.pn[0] = 1;
  pw.tz[0] = 0;
  pw.count = 1;
  for (const limb_t*& r : pw.recip) r = nullptr;
  limb_t* next = area + 1;
  while (pw.count < levels && pw.count < kMaxPowers) {
    const int k = pw.count - 1;
    if (2 * pw.full(k) - 1 > limit) break;
    const std::size_t an = pw.pn[k];
    if (pw.count < kTablePowers) {
      const int c = pw.count;
      copy(next, kPowerTable.limbs + kPowerTable.at[c], kPowerTable.pn[c]);
      pw.p[c] = next;
      pw.pn[c] = kPowerTable.pn[c];
      pw.tz[c] = kPowerTable.tz[c];
      next += pw.pn[c];
      ++pw.count;
      continue;
    }
    Scratch mul_work = work;
    mul_work.take(static_cast<std::size_t>(next - area) + 2 * an);
    if (an > cuts.cap || mul_work_size(an, an, work.path()) > room_of(cuts, mul_work)) {
      zero(next, 2 * an);
      add_product(next, 2 * an, pw.p[k], an, pw.p[k], an, cuts, mul_work);
    } else {
      mul(next, pw.p[k], an, pw.p[k], an, mul_work);
    }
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

// Digits of x[0..xn) (used as scratch) into out: exactly `pad` digits if
// pad > 0 (x < 10^pad), else without leading zeros, "0" for zero, and
// then out needs room for 24 bytes past the first of them (format_word's
// scratch).
std::size_t to_decimal_basecase(limb_t* x, std::size_t xn, char* out, std::size_t pad) {
  xn = normalized(x, xn);
  if (xn == 0) {
    if (pad == 0) pad = 1;
    std::memset(out, '0', pad);
    return pad;
  }
  limb_t chunk[kFractionMaxChunks];  // most significant first
  const std::size_t count = decimal_chunks(x, xn, chunk);
  std::size_t i = chunk[0] == 0 ? 1 : 0;  // at most one chunk more than the digits
  char* p = out;
  if (pad == 0) {
    p += digits::format_word(chunk[i++], p);
  } else if (const std::size_t whole = kChunkDigits * (count - i); whole <= pad) {
    std::memset(p, '0', pad - whole);
    p += pad - whole;
  } else {
    // The pad ends inside the top chunk, which is not zero: fewer than 19
    // of its leading zeros are cut.
    const std::size_t cut = whole - pad;
    char top[kChunkDigits];
    digits::put_nineteen(chunk[i++], top);
    std::memcpy(p, top + cut, kChunkDigits - cut);
    p += kChunkDigits - cut;
  }
  for (; i < count; ++i, p += kChunkDigits) digits::put_nineteen(chunk[i], p);
  return static_cast<std::size_t>(p - out);
}

// As to_decimal_basecase, into `out`, splitting x by the largest power
// that leaves a quotient at least as long as the remainder. Each split
// works in x's own limbs, the remainder below and the quotient above it,
// so the halves take nothing from `work` while they are written: x has
// room for xn + 1 + s limbs, where s is at least the number of splits
// down the chain of high halves still to come (each takes one limb more
// than its half, for the division's normalising shift).
std::size_t to_decimal_rec(limb_t* x, std::size_t xn, std::size_t room, DigitSink& out,
                           std::size_t pad, const Powers& pw, Scratch work) {
  xn = normalized(x, xn);
  if (xn < kToDecimalLimbs) {
    // A long pad over a short value (a low half of zero limbs, say) is
    // mostly leading zeros: they go out in pieces of their own.
    // Digits of xn limbs, with room to spare for the 24 bytes that
    // format_word stores at the first chunk.
    const std::size_t most = 20 * xn + 24;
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
  if (pw.recip[k] != nullptr) {
    div_qr_top(x + t, xn - t, pw.p[k], pn, pw.shift[k], pw.recip[k], pw.h[k], pw.block[k],
               pw.how[k], work);
  } else {
    Scratch div_work = work;
    limb_t* q = div_work.take(qn);
    limb_t* r = div_work.take(pn);
    div_qr(q, r, x + t, xn - t, pw.p[k], pn, div_work);
    copy(x + t, r, pn);
    copy(x + power_limbs, q, qn);
  }
  std::size_t high = pad > 0 ? pad - low_digits : 0;
  high = to_decimal_rec(x + power_limbs, qn, room - power_limbs, out, high, pw, work);
  // A low half of zero limbs still fills its places with zeros.
  return high + to_decimal_rec(x, power_limbs, room, out, low_digits, pw, work);
}

// Quotient blocks for the splits by a power of pn limbs that has a
// reciprocal: as long as the power, the quickest, or from
// kShortBlockPowerLimbs a quarter of it, so that the longest splits, which
// hold the number and every power at once, take scratch for products of
// half the power's length, and a reciprocal of a quarter of it.
std::size_t split_block(std::size_t pn) { return pn >= kShortBlockPowerLimbs ? pn / 4 : pn; }

// kSplitTenths: the most that the number, the powers, the reciprocals and
// a split's scratch may reach together (their bounds, a little above what
// is touched) when choosing half blocks over quarter ones. kTouchTenths:
// the most that they are likely to touch together before the longest
// powers below kShortBlockPowerLimbs take half blocks instead of whole
// ones: a split by a power somewhat shorter than half the number, with
// blocks as long as the power, makes products of twice its length, whose
// transforms' scratch is several times that.

// Sets pw.block, pw.h and pw.how for the powers of `from` limbs or more,
// given `base` limbs of number and powers: split_block, then half blocks
// with whole remainders for the longest powers below kShortBlockPowerLimbs
// while the splits would touch more than kTouchTenths / 10 times xn
// limbs, and then half blocks, a third quicker than quarter ones, for the
// longer powers, the shortest first (they serve the most splits) while
// the scratch of every split, beside base and the reciprocals, stays
// within kSplitTenths / 10 times xn limbs.
void choose_blocks(Powers& pw, std::size_t base, std::size_t xn, std::size_t from,
                   TransformPath path) {
  std::size_t recips = 0;
  for (int k = 0; k < pw.count; ++k) {
    const std::size_t pn = pw.pn[k];
    if (pn < from) continue;
    pw.block[k] = split_block(pn);
    pw.h[k] = pw.block[k] < pn ? pw.block[k] : pn;
    pw.how[k] = pw.block[k] < pn ? BlockRemainder::lean : BlockRemainder::whole;
    recips += pw.h[k] + 1;
  }
  for (;;) {
    // The split that would touch the most, and whether it may take
    // shorter blocks: half ones with whole remainders, then quarter ones
    // with lean ones.
    std::size_t touch = 0;
    int widest = -1;
    for (int k = 0; k < pw.count; ++k) {
      if (pw.pn[k] < from) continue;
      const std::size_t t = div_qr_top_touch(pw.pn[k], pw.block[k], pw.how[k], path);
      if (t > touch) {
        touch = t;
        widest = k;
      }
    }
    if (widest < 0 || 10 * (base + recips + touch) <= kTouchTenths * xn) break;
    const std::size_t pn = pw.pn[widest];
    if (pn >= kShortBlockPowerLimbs || pw.how[widest] == BlockRemainder::lean) break;
    const std::size_t block = pw.block[widest] == pn ? pn / 2 : pn / 4;
    if (block < kDivideConquerLimbs) break;
    recips -= pw.h[widest] - block;
    pw.block[widest] = pw.h[widest] = block;
    if (block < pn / 2) pw.how[widest] = BlockRemainder::lean;
  }
  std::size_t widest = 0;
  for (int k = 0; k < pw.count; ++k) {
    if (pw.pn[k] < from) continue;
    widest = std::max({widest, div_qr_top_work_size(pw.pn[k], pw.block[k], pw.how[k], path),
                       prepare_divisor_work_size(pw.h[k])});
  }
  for (int k = 0; k < pw.count; ++k) {
    const std::size_t pn = pw.pn[k];
    if (pn < kShortBlockPowerLimbs || pn < from || pw.how[k] != BlockRemainder::lean) continue;
    const std::size_t half = pn / 2, more = half - pw.block[k];
    const std::size_t w =
        std::max({widest, div_qr_top_work_size(pn, half, BlockRemainder::lean, path),
                  prepare_divisor_work_size(half)});
    if (10 * (base + recips + more + w) > kSplitTenths * xn) break;
    pw.block[k] = pw.h[k] = half;
    recips += more;
    widest = w;
  }
}

std::size_t to_decimal_limit(std::size_t xn) { return (xn + 1) / 2; }

// Value of the 19-digit chunk that ends `i` chunks from the end of p[0..len).
// Only the first chunk of a run may be shorter than 19 digits.
inline limb_t chunk_value(const char* p, std::size_t len, std::size_t i) {
  std::size_t hi = len - kChunkDigits * i;
  if (hi >= static_cast<std::size_t>(kChunkDigits)) {
    return digits::nineteen_value(p + hi - kChunkDigits);
  }
  limb_t v = 0;
  for (std::size_t j = 0; j < hi; ++j) v = v * 10 + static_cast<limb_t>(p[j] - '0');
  return v;
}

// r[0..m) = (lo + a * hi) mod B^m, where hi is r[at..at+bn), lo is r
// with hi's limbs taken as zero, an <= at, m >= 1: hi is read where it
// lies, with no copy of it held. hi goes in the pieces of choose_cut
// from the bottom up (a likewise); the products of a piece of hi end
// within its own limbs (an <= at), so they overwrite no piece still to be
// read, and the carries out of them, which could run up into one, are
// added last. A piece of hi is read in place when a is one piece (its
// product is made before its limbs are cleared), else copied first. The
// limbs of hi past m are cleared too. work: c + piece_product_work_size(c)
// limbs, c = cuts.cap or the longer operand's length if that is less, and
// a limb for each pair of pieces.
void add_high_product(limb_t* r, std::size_t m, const limb_t* a, std::size_t an, std::size_t at,
                      std::size_t bn, const Cuts& cuts, Scratch work) {
  const Cut cut = choose_cut(an, bn, m, cuts, room_of(cuts, work), true);
  const std::size_t na = cut.na, nb = cut.nb, la = cut.la, lb = cut.lb;
  limb_t* const carry_at = work.take(na * nb);  // where a carry is still to be added
  std::size_t carries = 0;
  for (std::size_t j = 0; j < bn; j += lb) {
    const std::size_t pb = std::min(lb, bn - j);
    limb_t* const hi = r + at + j;
    Scratch piece = work;
    const limb_t* b = hi;
    if (na > 1) {
      // Beside the products in the spare limbs when they hold both.
      limb_t* c = cuts.spare != nullptr && la + 2 * lb <= cuts.spare_n ? cuts.spare + la + lb
                                                                       : piece.take(pb);
      copy(c, hi, pb);
      zero(hi, pb);
      b = c;
    }
    for (std::size_t i = 0; i < an && i + j < m; i += la) {
      const std::size_t pa = std::min(la, an - i);
      const std::size_t off = i + j, keep = std::min(pa + pb, m - off);
      Scratch product = piece;
      limb_t* T = cuts.product(pa + pb, product);
      // Limbs of a piece at keep or above count for nothing.
      mul_any(T, a + i, std::min(pa, keep), b, std::min(pb, keep), product);
      if (na == 1) zero(hi, pb);
      if (add_n(r + off, r + off, T, keep) != 0 && off + keep < m) carry_at[carries++] = off + keep;
    }
    if (na == 1 && j >= m) zero(hi, pb);  // no product read it
  }
  for (std::size_t c = 0; c < carries; ++c) {
    const std::size_t pos = carry_at[c];
    add_1(r + pos, r + pos, m - pos, 1);
  }
}

// r[0..m) += (hi * P'^2) mod B^m, for a power P^2 that was not built,
// multiplied by as P' = power[0..pn) twice: hi P' mod B^m first, then that
// times P' again. hi[0..hn) is cleared once read, so it may lie within
// r[0..m) (with `top`, r holds m - 1 limbs and *top is the last, as
// add_at). work: piece_product_work_size(cap) limbs and m more.
void add_product_twice(limb_t* r, std::size_t m, const limb_t* power, std::size_t pn, limb_t* hi,
                       std::size_t hn, const Cuts& cuts, Scratch work, limb_t* top = nullptr) {
  const std::size_t len = std::min(hn + pn, m);
  limb_t* once = work.take(len);  // hi P' mod B^m
  zero(once, len);
  add_product(once, len, power, pn, hi, hn, cuts, work);
  zero(hi, hn);
  add_product(r, m, power, pn, once, normalized(once, len), cuts, work, top);
}

// Whether a level's joins may multiply through the power's transforms made
// once (ntt_prepare) within `room` limbs: the transforms beside the
// making of them, or beside a join's product of bl by pn limbs, m kept,
// and its multiplication (no more than the one without them takes).
bool prepared_fits(std::size_t bl, std::size_t pn, std::size_t m, const Cuts& cuts,
                   std::size_t room) {
  if (room == SIZE_MAX) return true;
  const TransformPath path = cuts.path;
  const std::size_t prn = std::min(m, pn + bl), keep = std::min(pn + bl, m);
  const std::size_t store = detail::ntt_prepare_size(path, prn, bl, pn);
  const std::size_t join =
      cuts.product_scratch(keep) + detail::ntt_mul_path_work_size(path, keep, bl, pn);
  return store + std::max(detail::ntt_prepare_work_size(path, prn, bl, pn), join) <= room;
}

// r[0..rn) = (hi * P_j + lo) mod B^rn in place, where lo is r[0..b) and hi
// r[b..b+hn), b < rn <= b + hn; r[rn..b+hn) becomes zero. The product is
// made from hi where it lies and added where it goes, so a join takes
// scratch for its products alone. Products go through pf where given (the
// level's power transformed once), else in pieces of up to `cap` limbs.
// A power that was not built (j >= pw.count) is P_{j-1}^2, multiplied by
// as P_{j-1} twice. `power` holds the limbs of P'_j, or of P'_{j-1} for a
// power not built, wherever they lie now. work:
// piece_product_work_size(cap) limbs and a few more, n more for a power
// not built, or with pf a product of the shape it was prepared for and
// its scratch.
void join(limb_t* r, std::size_t rn, std::size_t b, std::size_t hn, const Powers& pw, int j,
          const limb_t* power, const detail::PreparedFactor* pf, const Cuts& cuts, Scratch work) {
  limb_t* const hi = r + b;
  hn = normalized(hi, hn);
  if (hn == 0) return;  // r[b..) is zero already
  if (j >= pw.count) {
    const int i = j - 1;
    const std::size_t t2 = 2 * pw.tz[i];
    add_product_twice(r + t2, rn - t2, power, pw.pn[i], hi, hn, cuts, work);
    return;
  }
  const std::size_t t = pw.tz[j], pn = pw.pn[j];
  const std::size_t m = rn - t;  // product limbs kept
  if (pf && hn >= join_ntt_limbs(work.path())) {
    // A product the multiplication would give the transforms too.
    const std::size_t keep = std::min(pn + hn, m);
    limb_t* T = cuts.product(keep, work);
    detail::ntt_mul_prepared(T, keep, hi, std::min(hn, keep), *pf, work);
    zero(hi, hn);
    add_1(r + t + keep, r + t + keep, m - keep, add_n(r + t, r + t, T, keep));
  } else {
    // P_j < B^b, so pn <= b - t, as add_high_product needs.
    add_high_product(r + t, m, power, pn, b - t, hn, cuts, work);
  }
}

// The value mod B^n of the digits p[0..len), len <= 19 * s, joined in
// place in a[0..s); it is left in a's low min(chunks, n) limbs. Products
// as `cuts` says. `last`, when given, is the scratch from the powers'
// start (pw.p[0]) on, and says that the powers serve no join after this
// segment's: each level from kCompactBlockChunks on then moves the powers
// it and the levels above it use down over those below, which no join
// needs any more, and takes its scratch from just past them, so that the
// longest products of the conversion are made beside the powers they
// need instead of all of them; pw's pointers follow the moves. With `leave_top` the top level's
// join is left to the caller (join_top), a[0..bl) and a[bl..chunks) its halves, bl the largest
// power of two below the chunk count.
void join_segment(const char* p, std::size_t len, std::size_t n, limb_t* a, Powers& pw,
                  const Cuts& cuts, Scratch work, const Scratch* last = nullptr,
                  bool leave_top = false) {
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
  int j = 0;
  while ((std::size_t{1} << j) < kJoinBaseChunks) ++j;
  for (std::size_t bl = kJoinBaseChunks; bl < chunks; bl *= 2, ++j) {
    if (leave_top && 2 * bl >= chunks) break;
    const std::size_t blocks = (chunks + bl - 1) / bl;
    // Where four joins or more multiply by the power through the
    // transforms, its transforms are made once for the level, if they
    // are short beside the pieces' scratch: with joins of at most cap
    // limbs the transforms (3.4 to 5.2 times a join's length) and a
    // join's product fit it. With fewer joins the transforms would save
    // little time, and they would be the largest thing the level holds.
    const int k = j < pw.count ? j : j - 1;  // the power the joins multiply by
    Scratch level_work = work;
    if (last != nullptr && bl >= kCompactBlockChunks && k > 0) {
      limb_t* const area = pw.p[0];
      const std::size_t kept =
          static_cast<std::size_t>(pw.p[pw.count - 1] + pw.pn[pw.count - 1] - pw.p[k]);
      std::memmove(area, pw.p[k], kept * sizeof(limb_t));
      const std::ptrdiff_t shift = pw.p[k] - area;
      for (int i = pw.count - 1; i >= k; --i) pw.p[i] -= shift;
      for (int i = 1; i < k; ++i) pw.p[i] = area;  // no longer held
      level_work = *last;
      level_work.take(kept);
    }
    detail::PreparedFactor prepared;
    const detail::PreparedFactor* pf = nullptr;
    const std::size_t t = j < pw.count ? pw.tz[j] : 0, pn = j < pw.count ? pw.pn[j] : 0;
    const std::size_t top = std::min(2 * bl, n);  // the longest join's result
    if (blocks >= 8 && std::min(pn, bl) >= join_ntt_limbs(cuts.path) && top > t &&
        2 * bl <= cuts.cap && prepared_fits(bl, pn, top - t, cuts, room_of(cuts, level_work))) {
      const TransformPath path = level_work.path();
      const std::size_t prn = std::min(top - t, pn + bl);
      limb_t* store = level_work.take(detail::ntt_prepare_size(path, prn, bl, pn));
      detail::ntt_prepare(path, prepared, store, prn, bl, pw.p[j], pn, level_work);
      pf = &prepared;
    }
    const limb_t* power = pw.p[k];
    for (std::size_t i = 0; i + 1 < blocks; i += 2) {
      const std::size_t hn = chunks - (i + 1) * bl < bl ? chunks - (i + 1) * bl : bl;
      const std::size_t rn = bl + hn < n ? bl + hn : n;
      join(a + i * bl, rn, bl, hn, pw, j, power, pf, cuts, level_work);
    }
  }
}

// x[0..n) = v[0..vn), vn <= n, and zero above it; with `top` given, x
// holds n - 1 limbs and *top is the last.
inline void put_low(limb_t* x, std::size_t n, limb_t* top, const limb_t* v, std::size_t vn) {
  const std::size_t room = top != nullptr ? n - 1 : n, low = std::min(vn, room);
  copy(x, v, low);
  zero(x + low, room - low);
  if (top != nullptr) *top = vn == n ? v[n - 1] : 0;
}

// x[0..n) = (hi * P_j + lo) mod B^n, the top join of a run's only
// segment, where lo is a[0..bl) and hi a[bl..chunks): the last step of
// reading, and its longest product. lo goes to x first; then hi and the
// power move down to a's start, and the product is made from there,
// beside them alone: neither the rest of a nor the other powers are
// needed any more. `from_a` is the scratch from a on. As join, a power
// not built (j >= pw.count) is multiplied by as P_{j-1} twice. With `top`
// given, x holds n - 1 limbs and *top is the last.
void join_top(limb_t* x, std::size_t n, limb_t* a, std::size_t bl, std::size_t chunks,
              const Powers& pw, int j, const Cuts& cuts, Scratch from_a, limb_t* top) {
  const std::size_t lo = std::min(bl, n);
  put_low(x, n, top, a, lo);
  const std::size_t hn = normalized(a + bl, chunks - bl);
  const bool built = j < pw.count;
  const int k = built ? j : j - 1;
  const std::size_t t = built ? pw.tz[k] : 2 * pw.tz[k], pn = pw.pn[k];
  if (hn == 0 || t >= n) return;
  // hn + pn <= chunks: the power fits below where hi was.
  std::memmove(a, a + bl, hn * sizeof(limb_t));
  std::memmove(a + hn, pw.p[k], pn * sizeof(limb_t));
  limb_t* const hi = a;
  const limb_t* const power = a + hn;
  Scratch work = from_a;
  work.take(hn + pn);
  const std::size_t m = n - t;  // product limbs kept
  if (built) {
    add_product(x + t, m, power, pn, hi, hn, cuts, work, top);
  } else {
    add_product_twice(x + t, m, power, pn, hi, hn, cuts, work, top);
  }
}

// Chunks per segment: a power of two, at least the chunks of a number of
// n limbs (a chunk holds 63.1 bits: n + n / 63 + 2 are enough) unless the
// whole run is shorter. So a run of the digits the width holds is one
// segment: at the widths whose digits just pass a power of two of chunks,
// segments of n chunks would take two, and the second's shift by
// 10^(19 s) mod B^n would hold two more numbers and its product's scratch
// beside the first's.
std::size_t segment_chunks(std::size_t n, std::size_t len) {
  const std::size_t chunks = (len + kChunkDigits - 1) / kChunkDigits;
  std::size_t s = kJoinBaseChunks;
  while (s < n + n / 63 + 2 && s < chunks) s *= 2;
  return s;
}

}  // namespace

std::size_t to_decimal_work_size(std::size_t xn, TransformPath path) {
  // The powers, with the reciprocals after them (each at most one limb
  // longer than its power): a power of ten has 0.7 times the limbs of its
  // full length after its zero limbs are cut, and its full lengths sum to
  // at most 2 limit + 2 + kMaxPowers. Then the largest division's scratch,
  // or the making of a reciprocal (of at most `whole` limbs, or a quarter
  // of the longest power), or the squarings of the powers (beyond
  // powers_work_size(limit), which this covers).
  const std::size_t limit = to_decimal_limit(xn);
  // No power is longer than limit + 1 limbs. Below the reciprocals' length
  // (and Newton's) the divisions are by schoolbook or halving, whose
  // scratch is bounded by the divisor: sizing them for the longest power
  // instead would make the zero fill of the block cost more than a
  // mid-size number's digits.
  if (limit + 1 < std::min(reciprocal_power_limbs(path), newton_limbs(path))) {
    const std::size_t d = limit + 1;
    // div_qr's copy of the dividend and divisor, the halving's product and
    // its multiplications (products of at most d limbs), and the remainder.
    const std::size_t divide = d + xn + 1 + 2 * d + mul_work_size_bound(d);
    return powers_work_size(limit) + 4 * xn + 2 * kMaxPowers +
           std::max(divide, mul_work_size_bound(d));
  }
  const std::size_t powers = 3 * limit + 8 * kMaxPowers + 8;
  const std::size_t longest = limit + 1;  // the longest power
  const std::size_t whole = std::min(longest, kShortBlockPowerLimbs - 1);
  const std::size_t cap = piece_cap(xn);  // squarings of longer powers go in pieces
  const std::size_t squarings =
      limit + 1 > 2 * cap ? piece_product_work_size(cap) : mul_work_size_bound(limit + 1);
  std::size_t divide =
      std::max(div_qr_top_work_size(whole, whole, BlockRemainder::whole, path),
               xn + 1 + kReciprocalPowerLimbs + div_qr_work_size_bound(xn, kReciprocalPowerLimbs));
  std::size_t reciprocal = whole;
  if (longest >= kShortBlockPowerLimbs) {  // half blocks at most (choose_blocks)
    divide =
        std::max(divide, div_qr_top_work_size(longest, longest / 2, BlockRemainder::lean, path));
    reciprocal = std::max(reciprocal, longest / 2);
  }
  return powers + std::max({divide, squarings, prepare_divisor_work_size(reciprocal)});
}

std::size_t to_decimal(limb_t* x, std::size_t xn, DigitSink& out, Scratch work) {
  Powers pw;
  const std::size_t limit = to_decimal_limit(xn);
  // The powers, their reciprocals and then the rest of the work lie one
  // after the other, with no gap between them: each squaring works beyond
  // its square, each reciprocal is made beyond itself.
  limb_t* const area = work.take(0);
  build_powers(pw, work, kMaxPowers, limit, Cuts{piece_cap(xn), work.path()});
  limb_t* next = pw.p[pw.count - 1] + pw.pn[pw.count - 1];
  const std::size_t from = reciprocal_power_limbs(work.path());
  choose_blocks(pw, xn + kToDecimalSlack + static_cast<std::size_t>(next - area), xn, from,
                work.path());
  for (int k = 0; k < pw.count; ++k) {
    const std::size_t pn = pw.pn[k];
    if (pn < from) continue;
    // Normalised here, the power's top limbs are normalised as they are,
    // and their reciprocal is made without a shift.
    limb_t* p = pw.p[k];
    pw.shift[k] = __builtin_clzll(p[pn - 1]);
    shift_left(p, p, pn, pw.shift[k]);
    Scratch prepare_work = work;
    prepare_work.take(static_cast<std::size_t>(next - area) + pw.h[k] + 1);
    PreparedDivisor top;
    prepare_divisor_in_place(top, p + pn - pw.h[k], pw.h[k], next, prepare_work);
    pw.recip[k] = next;
    next += pw.h[k] + 1;
  }
  work.take(static_cast<std::size_t>(next - area));
  return to_decimal_rec(x, xn, xn + kToDecimalSlack, out, 0, pw, work);
}

// Reading a number of at least kBoundedReadLimbs limbs keeps the memory it
// touches, its result included, within kReadTenths / 10 times the number
// (see Cuts): below, the scratch is a few hundred KB at most, and its
// products are too short to cut without losing much of their speed.

// Limbs of each of join_segment's two arrays: a segment's chunks, which
// only the first segment (at the start of the run) may have fewer of than s.
std::size_t segment_limbs(std::size_t s, std::size_t len) {
  return std::min(s, (len + kChunkDigits - 1) / kChunkDigits);
}

std::size_t from_decimal_work_size(std::size_t n, std::size_t len) {
  const std::size_t s = segment_chunks(n, len);
  const std::size_t cap = piece_cap(n);
  // A join holds its hi (at most s / 2 limbs) and a product in pieces, or
  // a prepared level's transforms and product (see join_segment), and for
  // a power not built, the product by the one below it (at most n limbs).
  // No operand is longer than n, and the squarings' products are no
  // longer than the joins' pieces; more segments than one take mult and
  // y and their low products.
  const std::size_t joins = s / 2 + n + piece_product_work_size(std::min(cap, n));
  const bool more = len > kChunkDigits * s;
  return (more ? 2 * n : 0) + segment_limbs(s, len) + powers_work_size(s / 2) +
         std::max(joins, more ? mullo_work_size_bound(n) : 0);
}

bool from_decimal_splits(std::size_t n, std::size_t len) {
  return len <= kChunkDigits * segment_chunks(n, len);
}

void from_decimal(limb_t* x, std::size_t n, const char* p, std::size_t len, Scratch work,
                  std::size_t held, limb_t* top) {
  const std::size_t s = segment_chunks(n, len);
  // From kBoundedReadLimbs on, the products are cut to keep what reading
  // touches within kReadTenths / 10 times the number, held limbs included.
  Cuts cuts{piece_cap(n), work.path()};
  const std::size_t bound = kReadTenths * n / 10;
  if (n >= kBoundedReadLimbs) cuts.limit = work.take(0) + (bound > held ? bound - held : 0);
  int levels = 0;
  while ((std::size_t{1} << levels) < s) ++levels;
  // Segments of 19 s digits from the end; the first, at the start of the
  // run, takes what is left over.
  const std::size_t seg = kChunkDigits * s;
  const bool more = len > seg;
  limb_t* mult = more ? work.take(n) : nullptr;  // 10^(19 s) mod B^n
  limb_t* y = more ? work.take(n) : nullptr;
  const Scratch from_a = work;
  limb_t* a = work.take(segment_limbs(s, len));
  const std::size_t first = len - seg * ((len - 1) / seg);
  const std::size_t chunks = (first + kChunkDigits - 1) / kChunkDigits;
  // The power of the top level serves one join only. Where that join's
  // high block is short (under a third of the low one), multiplying by
  // the power below twice takes less room than that power, which is not
  // built then: the top level's index is that of its block length. Under
  // the bound it is never built, so that no level below holds it.
  int top_level = 0;
  while ((std::size_t{2} << top_level) < chunks) ++top_level;
  const std::size_t top_block = std::size_t{1} << top_level;
  int build = levels;
  if (!more && top_block >= 2 * kJoinBaseChunks && top_block < chunks &&
      (3 * (chunks - top_block) < top_block || cuts.limit != nullptr)) {
    build = top_level;
  }
  // The powers, and beyond their end all the rest of the work.
  Powers pw;
  const Scratch from_powers = work;
  limb_t* const area = work.take(0);
  // Until a run of one segment's last join, x holds nothing: the
  // products before it are made there.
  Cuts before_top = cuts;
  if (!more) {
    before_top.spare = x;
    before_top.spare_n = top != nullptr ? n - 1 : n;
  }
  build_powers(pw, work, build, s / 2, before_top);
  work.take(static_cast<std::size_t>(pw.p[pw.count - 1] + pw.pn[pw.count - 1] - area));

  // A run of one segment leaves its top join to join_top, which makes it
  // beside fewer things.
  join_segment(p, first, n, a, pw, before_top, work, more ? nullptr : &from_powers, !more);
  if (!more && chunks > kJoinBaseChunks) {
    join_top(x, n, a, top_block, chunks, pw, top_level, cuts, from_a, top);
    return;
  }
  const std::size_t vn = chunks < n ? chunks : n;
  put_low(x, n, more ? nullptr : top, a, vn);
  if (!more) return;

  // More segments means s >= n: each later one shifts x by 10^(19 s),
  // which is P_{levels-1}^2, of which only the low n limbs matter.
  const int k = levels - 1;
  const std::size_t t2 = 2 * pw.tz[k];
  const std::size_t mn = t2 < n ? n - t2 : 0;  // limbs of the multiplier above its zeros
  if (mn > 0) mullo(mult, pw.p[k], pw.pn[k], pw.p[k], pw.pn[k], mn, work);
  for (std::size_t at = first; at < len; at += seg) {
    zero(y, t2 < n ? t2 : n);
    if (mn > 0) mullo(y + t2, x, mn, mult, mn, mn, work);
    zero(a, segment_limbs(s, len));
    join_segment(p + at, seg, n, a, pw, cuts, work, at + seg < len ? nullptr : &from_powers);
    add_n(x, y, a, n);
  }
}

const char* read_decimal_rows_portable(const char* cursor, limb_t first, limb_t* x, std::size_t m,
                                       std::size_t* used_out, const char* end) {
  x[0] = first;
  std::size_t used = first != 0;
  int k;
  do {
    const limb_t chunk = next_chunk(&cursor, end, &k);
    if (k < kChunkDigits) {
      const limb_t carry = mul_1(x, x, used, digits::kPow10[k], chunk);
      if (carry != 0 && used < m) x[used++] = carry;
      break;
    }
    // Two chunks a pass: x * 10^(19 + k2) + (chunk 10^k2 + second), a
    // multiplier of two limbs, so each limb is loaded and stored half as
    // often as with one chunk a pass.
    int k2;
    const limb_t second = next_chunk(&cursor, end, &k2);
    const dlimb_t mult = static_cast<dlimb_t>(kChunkBase) * digits::kPow10[k2];
    const dlimb_t add = static_cast<dlimb_t>(chunk) * digits::kPow10[k2] + second;
    limb_t top[2];
    mul_2_add(x, used, static_cast<limb_t>(mult), static_cast<limb_t>(mult >> 64),
              static_cast<limb_t>(add), static_cast<limb_t>(add >> 64), top);
    for (limb_t t : top) {
      if (used < m) x[used++] = t;
    }
    used = normalized(x, used);
    k = k2;
  } while (k == kChunkDigits);
  *used_out = used;
  return cursor;
}

const char* read_decimal_rows(const char* cursor, limb_t first, limb_t* x, std::size_t m,
                              std::size_t* used_out, const char* end) {
#ifdef FWCALC_HAVE_ADX_ROWS
  if (detail::adx_available()) {
    // One chunk a pass: the kernel's row by 10^19 costs less a limb than
    // mul_2_add's two products do for two chunks, and it works in place.
    x[0] = first;
    std::size_t used = first != 0;
    for (;;) {
      int k;
      const limb_t chunk = next_chunk(&cursor, end, &k);
      if (k == 0) break;
      limb_t top;
      if (used < kRowReadLimbs) {
        top = mul_1(x, x, used, digits::kPow10[k], chunk);
      } else {
        top = detail::mul_1_adx(x, x, used, digits::kPow10[k]);
        // The chunk's carry seldom passes the lowest limb; the value stays
        // below 10^19 B^used, so the top limb takes the last one.
        x[0] += chunk;
        if (x[0] < chunk) {
          std::size_t i = 1;
          while (i < used && ++x[i] == 0) ++i;
          if (i == used) ++top;
        }
      }
      if (top != 0 && used < m) x[used++] = top;
      if (k < kChunkDigits) break;
    }
    *used_out = used;
    return cursor;
  }
#endif
  return read_decimal_rows_portable(cursor, first, x, m, used_out, end);
}

}  // namespace limb
