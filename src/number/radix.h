// Decimal conversion of long limb arrays by divide and conquer over the
// powers 10^(19*2^k), built once per call by repeated squaring. Writing
// splits a number by division into a high and a low half of digits;
// reading joins halves by multiplication. For small sizes, where that
// would not pay, num_decimal.cpp calls neither: it writes by the
// fixed-point fractions or the one-chunk steps of radix_fixed.h and reads
// by single-limb multiplication.
#pragma once

#include <cstddef>
#include <cstdio>

#include "number/digits.h"
#include "number/limbs.h"
#include "number/scratch.h"
#include "number/tuning.h"

namespace limb {

// Decimal conversion works in chunks of 19 digits: 10^19 is the largest
// power of ten below B, and its top bit is set, so div_2by1 takes it as it
// is, with a reciprocal known at compile time.
constexpr int kChunkDigits = 19;
constexpr limb_t kChunkBase = 10000000000000000000ull;
constexpr limb_t kChunkInverse = reciprocal(kChunkBase);

// x[0..*xn) = x / 10^19, x[*xn-1] != 0; returns the remainder, the lowest
// 19 digits, and drops *xn by one when the top limb becomes zero.
inline limb_t next_low_chunk(limb_t* x, std::size_t* xn) {
  limb_t r = 0;
  for (std::size_t i = *xn; i-- > 0;) x[i] = div_2by1(r, x[i], kChunkBase, kChunkInverse, &r);
  if (x[*xn - 1] == 0) --*xn;
  return r;
}

// x[0..n) = the low n limbs of x * (m1 B + m0) + (a1 B + a0), with the two
// limbs above them in top[0..2). a1 B + a0 must be below m1 B + m0. Reading
// takes two chunks of 19 digits per pass with it: each limb is loaded and
// stored half as often as with one chunk a pass.
inline void mul_2_add(limb_t* x, std::size_t n, limb_t m0, limb_t m1, limb_t a0, limb_t a1,
                      limb_t* top) {
  limb_t c0 = a0, c1 = a1;  // pending for positions i and i + 1
  for (std::size_t i = 0; i < n; ++i) {
    const dlimb_t t0 = static_cast<dlimb_t>(x[i]) * m0 + c0;
    const dlimb_t t1 = static_cast<dlimb_t>(x[i]) * m1 + static_cast<limb_t>(t0 >> 64) + c1;
    x[i] = static_cast<limb_t>(t0);
    c0 = static_cast<limb_t>(t1);
    c1 = static_cast<limb_t>(t1 >> 64);
  }
  top[0] = c0;
  top[1] = c1;
}

// The next chunk of a run, its first 19 digits or fewer where it ends;
// *count says how many, and the cursor moves past them. With `end` null
// the run ends at its first non-digit, and each byte is tested only once
// the one before it was found a digit (digits::read_nineteen); otherwise
// the run ends at `end`, and its bytes are read a word at a time without
// a test.
inline limb_t next_chunk(const char** cursor, const char* end, int* count) {
  if (end == nullptr) return digits::read_nineteen(cursor, count);
  const char* const c = *cursor;
  if (end - c >= kChunkDigits) {
    *cursor = c + kChunkDigits;
    *count = kChunkDigits;
    return digits::nineteen_value(c);
  }
  *count = static_cast<int>(end - c);
  *cursor = end;
  return digits::digits_value(c, *count);
}

// Reading a run most significant chunk first, for the runs and widths
// below kFromDecimalChunks: `first` is the value of the run's first 19
// digits, already read, and `cursor` is after them; the run ends as for
// next_chunk with `end`. Leaves x[0..*used), *used <= m, holding the
// run's value mod B^m and returns the cursor at the run's end;
// x[*used..m) is left as it was (x may hold anything on entry). Through
// the processor's row kernel (mulx and adx, a chunk a pass) where it has
// one, else as read_decimal_rows_portable (two chunks a pass by
// mul_2_add), which stays callable for the tests.
const char* read_decimal_rows(const char* cursor, limb_t first, limb_t* x, std::size_t m,
                              std::size_t* used, const char* end = nullptr);
const char* read_decimal_rows_portable(const char* cursor, limb_t first, limb_t* x, std::size_t m,
                                       std::size_t* used, const char* end = nullptr);

// x[0..*xn) = x / 10^(19 K), x[*xn-1] != 0; chunk[0..K) = the K lowest
// chunks of 19 digits, least significant first (zero above the value's
// top), and *xn drops to the quotient's significant limbs. One pass does K
// divisions by 10^19: the quotient limbs of one division feed the next as
// they come, so the K chains of remainders overlap and the pass costs
// little more than one, where K passes would each wait out the latency
// of every step of their chain.
template <int K>
inline void next_low_chunks(limb_t* x, std::size_t* xn, limb_t* chunk) {
  limb_t r[K] = {};
  for (std::size_t i = *xn; i-- > 0;) {
    limb_t q = x[i];
    for (int c = 0; c < K; ++c) q = div_2by1(r[c], q, kChunkBase, kChunkInverse, &r[c]);
    x[i] = q;
  }
  *xn = normalized(x, *xn);
  for (int c = 0; c < K; ++c) chunk[c] = r[c];
}
// How many chunks next_low_chunks takes at a time.
constexpr int kChunksPerPass = 4;

// The conversions' crossovers (kToDecimalLimbs, kFromDecimalChunks, the
// reciprocal powers' length) are in tuning.h. Their products and divisions
// take the path their scratch carries.

// Where digits go as they are made, most significant first: into one
// buffer long enough for all of them, or through a small buffer into a
// file, so that printing a long number never holds all its digits.
class DigitSink {
 public:
  // Every digit into out[0..), which the caller sized for all of them.
  explicit DigitSink(char* out) : buf_(out), cap_(0), file_(nullptr) {}
  // Digits gathered in buf[0..cap) and written to `file` whenever a piece
  // would not fit, and by flush().
  DigitSink(char* buf, std::size_t cap, std::FILE* file) : buf_(buf), cap_(cap), file_(file) {}

  // Where the next n <= cap digits (or fewer) may be written; say how many
  // were with advance().
  char* room(std::size_t n) {
    if (file_ != nullptr && used_ + n > cap_) flush();
    return buf_ + used_;
  }
  void advance(std::size_t n) {
    used_ += n;
    count_ += n;
  }
  void flush() {
    if (file_ != nullptr && used_ > 0) std::fwrite(buf_, 1, used_, file_);
    if (file_ != nullptr) used_ = 0;
  }
  std::size_t count() const { return count_; }

 private:
  char* buf_;
  std::size_t cap_;
  std::FILE* file_;
  std::size_t used_ = 0;
  std::size_t count_ = 0;
};

// The room a DigitSink's buffer needs for to_decimal: its largest piece.
constexpr std::size_t kDigitPieceBytes = 40 * kToDecimalLimbs + 64;

// Writes the decimal digits of x[0..xn), x[xn-1] != 0, most significant
// first and with no leading zero, to `out`; returns their count. x has
// room for xn + kToDecimalSlack limbs and is used as scratch: the number
// is split in its own limbs, each quotient above its remainder, and each
// split down a chain of quotients takes one limb more (no chain is longer
// than 49 splits: each quotient is at most three quarters of its number
// and one limb). `work` needs to_decimal_work_size(xn, work.path()) limbs.
constexpr std::size_t kToDecimalSlack = 64;
std::size_t to_decimal(limb_t* x, std::size_t xn, DigitSink& out, Scratch work);
std::size_t to_decimal_work_size(std::size_t xn, TransformPath path);

// x[0..n) = the value of the digits p[0..len) ('0'..'9') mod B^n.
// `work` needs from_decimal_work_size(n, len) limbs. `held`: limbs of
// scratch the caller holds beside work for the call (x, when it is not
// the caller's result), which count with what the conversion touches:
// for long numbers it keeps the two together within a few times n,
// cutting its products into pieces where it must. With `top` given
// (n >= 2, and only where from_decimal_splits(n, len)), x has room for
// the n - 1 limbs below the top one alone, and *top receives that: for a
// result whose bytes end within its top limb, written where it goes
// rather than beside it.
void from_decimal(limb_t* x, std::size_t n, const char* p, std::size_t len, Scratch work,
                  std::size_t held = 0, limb_t* top = nullptr);
std::size_t from_decimal_work_size(std::size_t n, std::size_t len);
// Whether from_decimal may be given `top` for these digits: a run that
// fits one segment, whose last join writes the result where it goes.
bool from_decimal_splits(std::size_t n, std::size_t len);

}  // namespace limb
