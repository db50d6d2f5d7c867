// The quick path reads each literal with 16-byte vector loads: the length of
// the run comes from one compare over 16 bytes, and its digits are combined
// by pairwise multiply-adds, so a literal of up to 15 digits costs the same
// few instructions whatever its length (two steps up to 31 digits). That
// reads up to 32 bytes past a literal's start and 16 before its end, so it
// needs room on both sides of the line; a line given without it is first
// copied into a buffer that has it.
#include "expr/quick_path.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "expr/fixed_words.h"
#include "number/digits.h"
#include "number/word_bytes.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>

namespace {

static_assert(kLinePadding >= 32, "literals are read 32 bytes at a time");

// Sixteen zero bytes, then sixteen 0xFF: the 16 bytes from kKeepLast + n keep
// the last n bytes of a vector.
alignas(16) constexpr unsigned char kKeepLast[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline __m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// The digits (less '0') of the n bytes that end just before `end`, as a
// vector that ends with them; the bytes in front of them are cleared and
// count as leading zeros. n <= 16.
inline __m128i last_digits(const char* end, std::size_t n) {
  const __m128i d = _mm_sub_epi8(load16(end - 16), _mm_set1_epi8('0'));
  return _mm_and_si128(d, load16(kKeepLast + n));
}

// The value of the up to 16 digits from last_digits; the first digit is
// lowest.
inline std::uint64_t digits_value(__m128i d) { return digits::sixteen_lanes_value(d); }

// How many of the 16 bytes at p are digits before the first that is not.
inline std::size_t leading_digits(const char* p) {
  const __m128i d = _mm_sub_epi8(load16(p), _mm_set1_epi8('0'));  // digits: 0..9, others above
  const auto bits = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d)));
  return static_cast<std::size_t>(std::countr_zero(~bits));  // at most 16
}

// A run of 16 digits or more, at p, modulo the range of Word; returns the
// position after it. Rare in practice, so taken out of line.
template <class Word>
[[gnu::noinline]] const char* read_long_literal(const char* p, Word* value) {
  Word v = 0;
  std::size_t words = 1;  // of v that may be non-zero (for a Word of several)
  for (;;) {
    const std::size_t n = leading_digits(p);
    p += n;
    const std::uint64_t digits = digits_value(last_digits(p, n));
    if constexpr (std::is_class_v<Word>) {
      // A step multiplies by less than one word, so the value grows by a
      // word at most: the words above it need no multiplying.
      words = v.mul_small_add(words, digits::kPow10[n], digits);
    } else {
      v = v * digits::kPow10[n] + digits;
    }
    if (n < 16) break;
  }
  *value = v;
  return p;
}

// What a parenthesis level keeps while its inner sum is evaluated.
template <class Word>
struct Saved {
  Word sum;
  Word term;
  bool subtract;
  bool divide;
};

// A Saved left uninitialised until a parenthesis opens: a FixedWords starts
// at zero, and the stack of them, kilobytes at the wider widths, would be
// cleared for every line though most lines never open one.
template <class Word>
union SavedSlot {
  SavedSlot() {}
  Saved<Word> level;
};

// The byte after a factor, by its role.
enum Op : std::uint8_t { kMul, kDiv, kAdd, kSub, kOther };

constexpr struct OpTable {
  Op op[256];
  constexpr OpTable() : op() {
    for (Op& o : op) o = kOther;
    op[static_cast<unsigned char>('*')] = kMul;
    op[static_cast<unsigned char>('/')] = kDiv;
    op[static_cast<unsigned char>('+')] = kAdd;
    op[static_cast<unsigned char>('-')] = kSub;
  }
} kOps;

// The evaluation itself, on a line with at least 16 readable bytes on both
// sides, in machine words (Word) holding values modulo mask + 1.
// Returns the cursor after the sum, or nullptr. The labels are the rules of
// the grammar (eval.h); a parenthesis pushes the enclosing rules' state.
// kShort: values below 2^16 (widths 1 and 2), where a literal's value comes
// from its last 16 digits alone, 10^16 being a multiple of 2^16.
template <class Word, bool kShort>
const char* sum_in_words(const char* s, Word mask, Word* value) {
  SavedSlot<Word> saved[kQuickMaxDepth];
  int depth = 0;
  // The term starts as 1 to be multiplied by its first factor, and the sum
  // as 0 to have its first term added: no branch on "first".
  Word sum, term, factor;
  bool subtract, divide;

sum_rule:  // sum := [term] { ("+" | "-") term }
  while (*s == ' ') ++s;
  sum = 0;
  subtract = false;
  // A leading sign leaves the first term out: the sum starts from zero.
  if (*s == '+' || *s == '-') subtract = *s++ == '-';
  term = 1;
  divide = false;

factor_rule:  // factor := "(" sum ")" | digits
  while (*s == ' ') ++s;
  if (digits::is_digit(*s)) {
    // One step reads a literal of up to 15 digits, two up to 31.
    const std::size_t n = leading_digits(s);
    if constexpr (!std::is_class_v<Word>) {
      // Both blocks at once, and no branch on whether the literal goes on
      // into the second: everyday literals of up to 20 digits do so about
      // one time in four, so the branch mispredicted often, and testing the
      // second block only after the first would put it on the chain every
      // next literal waits for. (In words of several machine words, where
      // joining the two blocks costs more, the branch stays.)
      const std::size_t next = leading_digits(s + 16);
      const std::size_t whole = std::size_t{0} - (n >> 4);  // all ones if n == 16
      const std::size_t more = next & whole;
      const char* end = s + n + more;  // unless the literal goes on past 32 digits
      if constexpr (kShort) {
        // One join of 16 digits at most, and none to skip a long run's
        // head.
        const std::size_t last = n + more < 16 ? n + more : 16;
        if (more == 16) [[unlikely]] {
          for (std::size_t k = 16; k == 16; end += k) k = leading_digits(end);
        }
        factor = digits_value(last_digits(end, last));
        s = end;
      } else if (more == 16) [[unlikely]] {
        s = read_long_literal(s, &factor);
      } else {
        factor = Word{digits_value(last_digits(s + n, n))} * digits::kPow10[more] +
                 digits_value(last_digits(end, more));
        s = end;
      }
    } else if (n < 16) {
      s += n;
      factor = digits_value(last_digits(s, n));
    } else if (const std::size_t more = leading_digits(s + 16); more < 16) {
      factor = Word{digits_value(last_digits(s + 16, 16))} * digits::kPow10[more];
      s += 16 + more;
      factor += digits_value(last_digits(s, more));
    } else {
      s = read_long_literal(s, &factor);
    }
    factor &= mask;
  } else if (*s == '(' && depth < kQuickMaxDepth) {
    saved[depth++].level = Saved<Word>{sum, term, subtract, divide};
    ++s;
    goto sum_rule;
  } else {
    return nullptr;  // a factor error, or deeper than the stack here
  }

after_factor:  // the rest of term := factor { ("*" | "/") factor }, and of sum
  if (divide) {
    term = factor != Word{0} ? term / factor : mask;  // a zero divisor gives all ones
  } else {
    term = term * factor & mask;
  }
  while (*s == ' ') ++s;
  {
    // Whether the operator continues the term or ends it is data: the two
    // outcomes are chosen with masks, which no compiler turns into a branch
    // that would mispredict on it.
    const Op op = kOps.op[static_cast<unsigned char>(*s)];
    const Word next_sum = (subtract ? sum - term : sum + term) & mask;
    if (op != kOther) {
      const Word term_mask = Word{0} - Word{op <= kDiv};
      sum = (sum & term_mask) | (next_sum & ~term_mask);
      term = (term & term_mask) | (Word{1} & ~term_mask);
      subtract = (subtract & (op <= kDiv)) | (op == kSub);
      divide = op == kDiv;
      ++s;
      goto factor_rule;
    }
    sum = next_sum;
  }

  // The sum is complete: the line's, or the inside of a "(" sum ")" factor.
  if (depth == 0) {
    *value = sum;
    return s;
  }
  if (*s != ')') return nullptr;  // unclosed: the general evaluator reports it
  ++s;
  factor = sum;
  --depth;
  sum = saved[depth].level.sum;
  term = saved[depth].level.term;
  subtract = saved[depth].level.subtract;
  divide = saved[depth].level.divide;
  goto after_factor;
}

template <class Word, bool kShort = false>
const char* quick_sum_in(const char* line, std::size_t length, bool padded, std::int32_t width,
                         std::uint8_t* dest) {
  const Word mask = width_mask<Word>(width);
  Word value;
  const char* after;
  if (padded) {
    after = sum_in_words<Word, kShort>(line, mask, &value);
  } else {
    if (length + 1 > kQuickMaxCopied) return nullptr;
    char copy[kLinePadding + kQuickMaxCopied + kLinePadding] = {};
    std::memcpy(copy + kLinePadding, line, length + 1);
    after = sum_in_words<Word, kShort>(copy + kLinePadding, mask, &value);
    if (after != nullptr) after = line + (after - (copy + kLinePadding));
  }
  if (after == nullptr) return nullptr;
  if constexpr (sizeof(Word) == 8) {
    // By pieces the width's bits choose: a memcpy of a variable length would
    // be a library call, for a line whose arithmetic took a few dozen
    // instructions.
    if (width == 8) {
      limb::bytes::store_word(dest, value);
    } else {
      limb::bytes::store_part(dest, value, static_cast<std::size_t>(width));
    }
    return after;
  }
  std::memcpy(dest, &value, static_cast<std::size_t>(width));
  return after;
}

}  // namespace

const char* quick_sum(const char* line, std::size_t length, bool padded, std::int32_t width,
                      std::uint8_t* dest) {
  // One instance per number of words: the evaluation keeps every value in
  // as few words as its width needs.
  switch ((width + 7) / 8) {
    case 1:
      return width <= 2 ? quick_sum_in<std::uint64_t, true>(line, length, padded, width, dest)
                        : quick_sum_in<std::uint64_t>(line, length, padded, width, dest);
    case 2:
      return quick_sum_in<unsigned __int128>(line, length, padded, width, dest);
    case 3:
      return quick_sum_in<FixedWords<3>>(line, length, padded, width, dest);
    case 4:
      return quick_sum_in<FixedWords<4>>(line, length, padded, width, dest);
    case 5:
      return quick_sum_in<FixedWords<5>>(line, length, padded, width, dest);
    case 6:
      return quick_sum_in<FixedWords<6>>(line, length, padded, width, dest);
    case 7:
      return quick_sum_in<FixedWords<7>>(line, length, padded, width, dest);
    case 8:
      return quick_sum_in<FixedWords<8>>(line, length, padded, width, dest);
    default:
      return nullptr;
  }
}

#else

// Without the vector instructions every line goes to the general evaluator.
const char* quick_sum(const char*, std::size_t, bool, std::int32_t, std::uint8_t*) {
  return nullptr;
}

#endif
