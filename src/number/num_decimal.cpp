// Decimal reading and writing of fixed-width numbers, 19 digits at a time:
// 10^19 is the largest power of ten below 2^64, so each step is one pass of
// single-word multiplication or division over the significant limbs. Long
// numbers and long digit runs go to the divide-and-conquer routines of
// radix.h instead, whose cost grows like that of a multiplication.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "alloc/alloc.h"
#include "number/digits.h"
#include "number/limbs.h"
#include "number/ntt.h"
#include "number/num.h"
#include "number/radix.h"
#include "number/radix_blocks.h"
#include "number/radix_fixed.h"
#include "number/scratch.h"
#include "number/word_bytes.h"

namespace {

using digits::is_digit;
using digits::kPow10;
using limb::dlimb_t;
using limb::kChunkBase;
using limb::kChunkDigits;
using limb::kChunkInverse;
using limb::kInlineLimbs;
using limb::limb_t;
using limb::TransformPath;

// The path given to scratch for sizes below every path's transforms,
// where nothing beneath reads it.
constexpr TransformPath kNoTransform = TransformPath::scalar;

// The low `width` (1 to 8) bytes of v into dst.
inline void store_one_word(std::uint8_t* dst, limb_t v, std::int32_t width) {
  if (width == 8) {
    limb::bytes::store_word(dst, v);
  } else {
    limb::bytes::store_part(dst, v, static_cast<std::size_t>(width));
  }
}

// The path for reading at `width` bytes: only widths of kFromDecimalChunks
// limbs or more read by products, and below them a literal of a few digits
// should not pay for asking the processor.
TransformPath path_for_reading(std::int32_t width) {
  return limb::limbs_for(width) >= limb::kFromDecimalChunks ? limb::detail::best_transform_path()
                                                            : kNoTransform;
}

// x[0..L) = (x * scale + add) mod B^L, the limbs in registers.
template <int L>
inline void scale_add(limb_t* x, limb_t scale, limb_t add) {
  for (int i = 0; i < L - 1; ++i) {
    const dlimb_t t = static_cast<dlimb_t>(x[i]) * scale + add;
    x[i] = static_cast<limb_t>(t);
    add = static_cast<limb_t>(t >> 64);
  }
  x[L - 1] = x[L - 1] * scale + add;
}

// The run's value mod B^N for N = 3 or 4 limbs into x[0..N), its first
// chunk `first` already read, x zero on entry: every limb the value may
// have reached multiplied on each step, with no count of them to keep and
// no call, as in the rows; the second and third chunks reach two and three
// limbs at most.
template <int N>
const char* few_limbs_from_decimal(const char* cursor, limb_t first, const char* known_end,
                                   limb_t* x) {
  x[0] = first;
  int k;
  limb_t chunk = limb::next_chunk(&cursor, known_end, &k);
  scale_add<2>(x, digits::kPow10[k], chunk);
  if (k < kChunkDigits) return cursor;
  chunk = limb::next_chunk(&cursor, known_end, &k);
  scale_add<3>(x, digits::kPow10[k], chunk);
  while (k == kChunkDigits) {
    chunk = limb::next_chunk(&cursor, known_end, &k);
    scale_add<N>(x, digits::kPow10[k], chunk);
  }
  return cursor;
}

// Whether dst, of w bytes, can hold a value of m limbs in place: the
// readers then work in it, with no copy of the value beside it.
inline bool holds_limbs(const std::uint8_t* dst, std::size_t w, std::size_t m) {
  return reinterpret_cast<std::uintptr_t>(dst) % alignof(limb_t) == 0 && 8 * m <= w;
}

// dst = the value x[0..used) read into it in place (x is dst itself:
// only the bytes above the value are cleared) or beside it.
inline void finish_value(std::uint8_t* dst, std::size_t w, const limb_t* x, std::size_t used) {
  if (reinterpret_cast<const std::uint8_t*>(x) == dst) {
    if (8 * used < w) std::memset(dst + 8 * used, 0, w - 8 * used);
  } else {
    limb::store_low(dst, w, x, used);
  }
}

// The run [digits, end) into dst mod 256^w by blocks (radix_blocks.h), its
// value filling at most m limbs, kBlockLimbs < m, and m below
// kFromDecimalChunks + 2. Out of line, so that no other reading pays for
// its stack.
[[gnu::noinline]] void read_by_blocks(const char* digits, const char* end, std::uint8_t* dst,
                                      std::size_t w, std::size_t m) {
  constexpr std::size_t kMaxLimbs = limb::kFromDecimalChunks + 2;
  // The value, unless dst holds its limbs, and the scratch, none of it
  // cleared: the blocks write every limb before they read it.
  limb_t room[kMaxLimbs + limb::read_blocks_work_size(kMaxLimbs)];
  limb_t* x = holds_limbs(dst, w, m) ? reinterpret_cast<limb_t*>(dst) : room;
  std::size_t used;
  limb::read_decimal_blocks(
      digits, end, x, m, &used,
      limb::Scratch(room + kMaxLimbs, limb::read_blocks_work_size(m), kNoTransform));
  finish_value(dst, w, x, used);
}

// Beyond one word: x = x * 10^k + chunk over the limbs that may be non-zero,
// keeping only the limbs the width holds. A run shorter than the width
// holds needs scratch for its own value only; the rest of dst is zeroed.
// The run ends at `known_end` where that is given, else at its first
// non-digit (see limb::next_chunk).
[[gnu::noinline]] const char* wide_from_decimal(const char* cursor, std::uint8_t* dst,
                                                std::int32_t width, const char* known_end,
                                                TransformPath path) {
  const std::size_t w = static_cast<std::size_t>(width);
  // Most runs are shorter than a chunk: one word, and no scratch.
  const char* const start = cursor;
  int first_count;
  const limb_t first = limb::next_chunk(&cursor, known_end, &first_count);
  if (first_count < kChunkDigits) {
    limb::store_low(dst, w, &first, 1);
    return cursor;
  }
  if (w <= 16) {
    // Two limbs: the value in a double word, a chunk a step, with no call
    // and no limb count to keep.
    dlimb_t v = first;
    int k;
    do {
      const limb_t chunk = limb::next_chunk(&cursor, known_end, &k);
      v = v * digits::kPow10[k] + chunk;
    } while (k == kChunkDigits);
    limb::bytes::store_word(dst, static_cast<limb_t>(v));
    store_one_word(dst + 8, static_cast<limb_t>(v >> 64), width - 8);
    return cursor;
  }
  const std::size_t n = limb::limbs_for(width);
  std::size_t m = n;  // limbs the value may fill
  if (known_end != nullptr && n > limb::kBlockLimbs) {
    const std::size_t len = static_cast<std::size_t>(known_end - start);
    if (len >= kChunkDigits * limb::kBlockReadChunks &&
        len < kChunkDigits * limb::kFromDecimalChunks) {
      read_by_blocks(start, known_end, dst, w, std::min(n, len / kChunkDigits + 2));
      return known_end;
    }
  }
  if (n >= limb::kFromDecimalChunks) {
    // The run's end, four bytes a step: each byte is still read only once
    // the one before it is known to be a digit.
    const char* end = known_end != nullptr ? known_end : cursor;
    while (known_end == nullptr) {
      if (!is_digit(end[0])) break;
      if (!is_digit(end[1])) {
        end += 1;
        break;
      }
      if (!is_digit(end[2])) {
        end += 2;
        break;
      }
      if (!is_digit(end[3])) {
        end += 3;
        break;
      }
      end += 4;
    }
    const std::size_t len = static_cast<std::size_t>(end - start);
    // 10^len < B^(len/19.2 + 1)
    m = std::min(n, len / kChunkDigits + 2);
    if (len >= kChunkDigits * limb::kFromDecimalChunks) {
      // The value goes straight into dst when that holds its limbs; or,
      // when a width that is not a multiple of 8 leaves dst a part of the
      // top limb, all but that limb, which is stored apart. Only then is
      // there no second copy of the number beside the scratch.
      const bool aligned = holds_limbs(dst, w, 0);
      const bool direct = holds_limbs(dst, w, m);
      const bool split = aligned && !direct && m >= 2 && limb::from_decimal_splits(m, len);
      const std::size_t held = direct || split ? 0 : m;
      const std::size_t work = limb::from_decimal_work_size(m, len);
      ScratchArray<limb_t, 1> scratch(held + work);
      limb_t* x = held == 0 ? reinterpret_cast<limb_t*>(dst) : scratch.get();
      limb_t top = 0;
      limb::from_decimal(x, m, start, len, limb::Scratch(scratch.get() + held, work, path), held,
                         split ? &top : nullptr);
      if (direct) {
        std::memset(dst + 8 * m, 0, w - 8 * m);
      } else if (split) {
        limb::bytes::store_part(dst + 8 * (m - 1), top, w - 8 * (m - 1));
      } else {
        limb::store_low(dst, w, x, m);
      }
      return end;
    }
  }
  std::size_t used;
  if (w <= 32) {
    // Up to 32 bytes (m = n <= 4): the limbs stored by words, with no zero
    // fill or copy to call.
    limb_t x[4] = {};
    cursor = w <= 24 ? few_limbs_from_decimal<3>(cursor, first, known_end, x)
                     : few_limbs_from_decimal<4>(cursor, first, known_end, x);
    const std::size_t full = w / 8;
    for (std::size_t i = 0; i < full; ++i) limb::bytes::store_word(dst + 8 * i, x[i]);
    if (w % 8) limb::bytes::store_part(dst + 8 * full, x[full], w % 8);
    return cursor;
  }
  if (holds_limbs(dst, w, m)) {
    // The rows work in dst itself where it holds their limbs: no copy, and
    // only the bytes the value did not reach are cleared.
    limb_t* const x = reinterpret_cast<limb_t*>(dst);
    cursor = limb::read_decimal_rows(cursor, first, x, m, &used, known_end);
    finish_value(dst, w, x, used);
    return cursor;
  }
  ScratchArray<limb_t, kInlineLimbs> scratch(m);
  limb_t* x = scratch.get();
  cursor = limb::read_decimal_rows(cursor, first, x, m, &used, known_end);
  finish_value(dst, w, x, used);
  return cursor;
}

}  // namespace

const char* num_from_decimal(const char* cursor, std::uint8_t* dst, std::int32_t width,
                             TransformPath path) {
  return width > 8 ? wide_from_decimal(cursor, dst, width, nullptr, path)
                   : num_from_decimal(cursor, dst, width);
}

const char* num_from_decimal(const char* cursor, std::uint8_t* dst, std::int32_t width) {
  if (width > 8) return wide_from_decimal(cursor, dst, width, nullptr, path_for_reading(width));
  // A word holds the value; only its low `width` bytes count.
  limb_t v = 0;
  int k;
  do {
    // Mostly a literal of a few digits: read_chunk's steps of four digits
    // cost no more than testing up to 19 bytes first.
    limb_t chunk = digits::read_chunk(&cursor, kChunkDigits, &k);
    v = v * kPow10[k] + chunk;
  } while (k == kChunkDigits);
  store_one_word(dst, v, width);
  return cursor;
}

void num_from_decimal_run(const char* digits, std::size_t len, std::uint8_t* dst,
                          std::int32_t width) {
  num_from_decimal_run(digits, len, dst, width, path_for_reading(width));
}

void num_from_decimal_run(const char* digits, std::size_t len, std::uint8_t* dst,
                          std::int32_t width, TransformPath path) {
  if (width > 8) {
    wide_from_decimal(digits, dst, width, digits + len, path);
    return;
  }
  const char* cursor = digits;
  limb_t v = 0;
  int k;
  do {
    const limb_t chunk = limb::next_chunk(&cursor, digits + len, &k);
    v = v * kPow10[k] + chunk;
  } while (k == kChunkDigits);
  store_one_word(dst, v, width);
}

namespace {

// The digits num_print_decimal holds at once: a block of the size the
// output is written in.
constexpr std::size_t kPrintPieceBytes = std::size_t{1} << 16;
static_assert(kPrintPieceBytes >= limb::kDigitPieceBytes + 24);

// Limbs that a number of k significant limbs is copied into: the room
// limb::to_decimal splits it in, or one more for the single-limb steps.
std::size_t number_room(std::size_t k) {
  return k >= limb::kToDecimalLimbs ? k + limb::kToDecimalSlack : k + 1;
}

// Limbs of scratch that writing a number of k significant limbs needs: the
// limbs themselves, then the scratch of limb::to_decimal (shorter numbers
// keep their chunks on the stack).
std::size_t to_decimal_with_work_size(std::size_t k, TransformPath path) {
  const std::size_t rest = k >= limb::kToDecimalLimbs ? limb::to_decimal_work_size(k, path) : 0;
  return number_room(k) + rest;
}

// num_to_decimal of a number whose significant bytes (up to the highest
// non-zero one) fill k limbs, with to_decimal_with_work_size(k, path) limbs of
// scratch, into `out`, whose pieces must have room for at least 24 bytes
// more than they are asked. Only those bytes are read, so a small value in
// a wide number is quick.
std::size_t to_decimal_with(const std::uint8_t* number, std::size_t width, std::size_t k,
                            limb::DigitSink& out, limb::Scratch work) {
  limb_t* x = work.take(number_room(k));
  limb::load_low(x, k, number, width);
  std::size_t used = limb::normalized(x, k);
  if (used >= limb::kToDecimalLimbs) return limb::to_decimal(x, used, out, work);
  if (used == 0) {
    out.room(1)[0] = '0';
    out.advance(1);
    return 1;
  }
  limb_t chunks[limb::kFractionMaxChunks];  // most significant first
  const std::size_t count = limb::decimal_chunks(x, used, chunks);
  const std::size_t lead = chunks[0] == 0 ? 1 : 0;  // at most one chunk more than the digits
  char* const start = out.room(kChunkDigits * count + 24);
  // Past width 8 the capacity covers the scratch bytes of format_word.
  char* p = start + digits::format_word(chunks[lead], start);
  for (std::size_t i = lead + 1; i < count; ++i, p += kChunkDigits) {
    digits::put_nineteen(chunks[i], p);
  }
  out.advance(static_cast<std::size_t>(p - start));
  return static_cast<std::size_t>(p - start);
}

// Copies `bits` bytes (below 32) from `from` to `to` in pieces of 16, 8,
// 4, 2 and 1 bytes as the bits of the count say: a memcpy of variable
// length would be a library call.
inline void copy_by_bits(char* to, const char* from, std::size_t bits) {
  std::size_t at = 0;
  for (std::size_t piece : {16, 8, 4, 2, 1}) {
    if (bits & piece) {
      switch (piece) {
        case 16:
          std::memcpy(to + at, from + at, 16);
          break;
        case 8:
          std::memcpy(to + at, from + at, 8);
          break;
        case 4:
          std::memcpy(to + at, from + at, 4);
          break;
        case 2:
          std::memcpy(to + at, from + at, 2);
          break;
        default:
          to[at] = from[at];
          break;
      }
      at += piece;
    }
  }
}

// The digits of every byte value, the first in the lowest byte of each
// word: at width 1, where a line's arithmetic is a few instructions, the
// general formatting of a word was a tenth of a session.
constexpr struct ByteDigits {
  std::uint32_t text[256];
  constexpr ByteDigits() : text() {
    for (unsigned v = 0; v < 256; ++v) {
      const unsigned d[3] = {v / 100, v / 10 % 10, v % 10};
      const unsigned skip = v >= 100 ? 0 : v >= 10 ? 1 : 2;
      for (unsigned i = skip; i < 3; ++i) text[v] |= ('0' + d[i]) << (8 * (i - skip));
    }
  }
} kByteDigits;

std::size_t small_to_decimal(const std::uint8_t* number, std::int32_t width, char* out) {
  if (width == 1) {
    // The capacity at this width, 4 bytes, takes the whole word.
    const unsigned v = number[0];
    std::memcpy(out, &kByteDigits.text[v], 4);
    return 1 + (v >= 10) + (v >= 100);
  }
  limb_t v = 0;
  if (width == 8) {
    // The capacity at this width covers the 24 bytes format_word stores.
    std::memcpy(&v, number, 8);
    return digits::format_word(v, out);
  }
  v = limb::bytes::load_part(number, static_cast<std::size_t>(width));
  char text[24];
  const std::size_t n = digits::format_word(v, text);
  copy_by_bits(out, text, n);
  return n;
}

// The N limbs of a number of `width` <= 8 N bytes, zero above it, by word
// loads into registers. A memcpy into a zeroed array would store the top
// limb in pieces over the zeros, and a load of the whole limb cannot take
// its bytes from several earlier stores: it waits for them to reach the
// cache, a quarter of the time of writing a 17-byte number.
template <std::size_t N>
inline void load_number(limb_t* x, const std::uint8_t* p, std::size_t width) {
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t at = 8 * i;
    x[i] = width >= at + 8 ? limb::bytes::load_word(p + at)
           : width > at    ? limb::bytes::load_part(p + at, width - at)
                           : 0;
  }
}

// A value of two limbs, hi:lo, at most three chunks of 19 digits, into a
// buffer with room for the scratch bytes of format_word.
std::size_t two_limbs_to_decimal(limb_t lo, limb_t hi, char* out) {
  if (hi == 0) return digits::format_word(lo, out);
  limb_t low_chunk, middle_chunk;
  const limb_t q_high = hi / kChunkBase;
  const limb_t q_low = limb::div_2by1(hi % kChunkBase, lo, kChunkBase, kChunkInverse, &low_chunk);
  if (q_high == 0 && q_low < kChunkBase) {
    char* p = out + digits::format_word(q_low, out);
    digits::put_nineteen(low_chunk, p);
    return static_cast<std::size_t>(p + kChunkDigits - out);
  }
  const limb_t top = limb::div_2by1(q_high, q_low, kChunkBase, kChunkInverse, &middle_chunk);
  char* p = out + digits::format_word(top, out);
  digits::put_nineteen(middle_chunk, p);
  digits::put_nineteen(low_chunk, p + kChunkDigits);
  return static_cast<std::size_t>(p + 2 * kChunkDigits - out);
}

// Widths 9 to 16.
std::size_t two_limb_to_decimal(const std::uint8_t* number, std::int32_t width, char* out) {
  limb_t x[2];
  load_number<2>(x, number, static_cast<std::size_t>(width));
  return two_limbs_to_decimal(x[0], x[1], out);
}

// Widths 17 to 32: up to four limbs, copied to the stack as they are,
// with no scratch block to clear or sink to go through (at these sizes
// they took half the time), and a capacity that covers the scratch bytes
// of format_word.
std::size_t few_limb_to_decimal(const std::uint8_t* number, std::int32_t width, char* out) {
  limb_t x[4];
  load_number<4>(x, number, static_cast<std::size_t>(width));
  std::size_t used = limb::normalized(x, 4);
  if (used <= 2) return two_limbs_to_decimal(x[0], x[1], out);
  // One pass of four chunks leaves at most a word: B^4 / 10^76 < 12; of
  // three chunks, for up to three limbs: B^3 / 10^57 < 7.
  limb_t chunk[limb::kChunksPerPass];  // least significant first
  int top;                             // chunks after the head
  if (used <= 3) {
    limb::next_low_chunks<3>(x, &used, chunk);
    top = 3;
  } else {
    limb::next_low_chunks<limb::kChunksPerPass>(x, &used, chunk);
    top = limb::kChunksPerPass;
  }
  char* p = out;
  if (used == 0) {
    while (chunk[top - 1] == 0) --top;  // the value has more than 19 digits
    --top;
    p += digits::format_word(chunk[top], p);
  } else {
    p += digits::format_word(x[0], p);
  }
  for (int i = top; i-- > 0; p += kChunkDigits) digits::put_nineteen(chunk[i], p);
  return static_cast<std::size_t>(p - out);
}

}  // namespace

std::size_t num_to_decimal(const std::uint8_t* number, std::int32_t width, char* out,
                           TransformPath path) {
  if (width <= 8) return small_to_decimal(number, width, out);
  if (width <= 16) return two_limb_to_decimal(number, width, out);
  if (width <= 32) return few_limb_to_decimal(number, width, out);
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t k = (limb::significant_bytes(number, w) + 7) / 8;
  const std::size_t work = to_decimal_with_work_size(k, path);
  ScratchArray<limb_t, 2 * kInlineLimbs + 3> scratch(work);
  limb::DigitSink sink(out);
  return to_decimal_with(number, w, k, sink, limb::Scratch(scratch.get(), work, path));
}

std::size_t num_to_decimal(const std::uint8_t* number, std::int32_t width, char* out) {
  // Up to 8 limbs the number is written by single-limb steps on any path.
  return num_to_decimal(number, width, out,
                        width <= 64 ? kNoTransform : limb::detail::best_transform_path());
}

void num_print_decimal(const std::uint8_t* number, std::int32_t width) {
  num_print_decimal(number, width,
                    width <= 64 ? kNoTransform : limb::detail::best_transform_path());
}

void num_print_decimal(const std::uint8_t* number, std::int32_t width, TransformPath path) {
  if (width <= 64) {  // the common case needs no heap and no zero fill
    char text[3 * 64 + 1];
    std::fwrite(text, 1, num_to_decimal(number, width, text, path), stdout);
    return;
  }
  // The digits and the limbs share one block, both sized by the value; a
  // long number's digits go out in pieces as they are made, so that they
  // never need to be held all at once.
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t bytes = limb::significant_bytes(number, w);
  const std::size_t k = (bytes + 7) / 8;
  // As num_decimal_capacity, the 24 bytes format_word may use as scratch,
  // and the slack of the pieces' rounding up to whole chunks.
  const std::size_t text_bytes = std::min<std::size_t>(3 * bytes + 1 + 24 + 64, kPrintPieceBytes);
  const std::size_t text_limbs = (text_bytes + 7) / 8;
  const std::size_t limbs = to_decimal_with_work_size(k, path);
  ScratchArray<limb_t, 1> scratch(limbs + text_limbs);
  limb::Scratch block(scratch.get(), limbs + text_limbs, path);
  const limb::Scratch work(block.take(limbs), limbs, path);
  char* text = reinterpret_cast<char*>(block.take(text_limbs));
  limb::DigitSink sink(text, 8 * text_limbs, stdout);
  to_decimal_with(number, w, k, sink, work);
  sink.flush();
}
