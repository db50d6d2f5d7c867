// The word-at-a-time and chunk digit readers against a byte-by-byte
// reading, for runs of every length cut by every kind of byte, at every
// distance from the end it may read to; the branch-free word formatting
// against std::to_string, and both forms of the 19-digit writer against
// printf.
#include "number/digits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(Digits, ReadWordMatchesBytewiseReading) {
  std::mt19937_64 rng(11);
  // Bytes next to the digit range and ones whose arithmetic carries or
  // borrows across a byte: they must end a run exactly where they stand.
  const std::string stoppers = std::string("/:+-*() \n\t\r\x01\x7f", 14) + "\x80\xb0\xb9\xba\xff";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    std::size_t run = rng() % 30;
    for (std::size_t i = 0; i < run; ++i) text += static_cast<char>('0' + rng() % 10);
    if (rng() % 4 != 0) text += stoppers[rng() % stoppers.size()];
    for (std::size_t i = rng() % 12; i > 0; --i) text += static_cast<char>(rng());
    text += '\0';
    // The reader may be told it can read to any point past the run's end.
    const char* begin = text.c_str();
    std::size_t stop = 0;
    while (digits::is_digit(begin[stop])) ++stop;
    const char* end = begin + stop + 1 + rng() % (text.size() - stop);

    std::uint64_t want = 0;
    for (std::size_t i = 0; i < stop; ++i)
      want = want * 10 + static_cast<std::uint64_t>(begin[i] - '0');
    std::uint64_t got = 0xDEAD;
    const char* after = digits::read_word(begin, end, &got);
    ASSERT_EQ(after, begin + stop) << text;
    ASSERT_EQ(got, want) << text;

    // The chunk reader on the same text: the first min(run, max) digits,
    // its steps of four, two and one digits cut at every place.
    const int max = 1 + static_cast<int>(rng() % 19);
    const std::size_t take = std::min(stop, static_cast<std::size_t>(max));
    std::uint64_t want_chunk = 0;
    for (std::size_t i = 0; i < take; ++i)
      want_chunk = want_chunk * 10 + static_cast<std::uint64_t>(begin[i] - '0');
    const char* cursor = begin;
    int count = -1;
    ASSERT_EQ(digits::read_chunk(&cursor, max, &count), want_chunk) << text << " max " << max;
    ASSERT_EQ(cursor, begin + take);
    ASSERT_EQ(count, static_cast<int>(take));

    // The whole-chunk reader: the first min(run, 19) digits, its tests
    // ending at each of the 19 places and its words at every length.
    const std::size_t take19 = std::min<std::size_t>(stop, 19);
    std::uint64_t want19 = 0;
    for (std::size_t i = 0; i < take19; ++i)
      want19 = want19 * 10 + static_cast<std::uint64_t>(begin[i] - '0');
    cursor = begin;
    count = -1;
    ASSERT_EQ(digits::read_nineteen(&cursor, &count), want19) << text;
    ASSERT_EQ(cursor, begin + take19);
    ASSERT_EQ(count, static_cast<int>(take19));
  }
}

TEST(Digits, EightDigitsLaneArithmetic) {
  // Every quotient step works in lanes; a stride through the whole range
  // plus every value near a power of ten catches a lane that overflows.
  auto check = [](std::uint64_t x) {
    char want[24];
    std::snprintf(want, sizeof want, "%08llu", static_cast<unsigned long long>(x));
    const std::uint64_t got = digits::eight_digits(x);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(&got), 8), want) << x;
  };
  for (std::uint64_t x = 0; x < 100000000; x += 9973) check(x);
  for (std::uint64_t p = 1; p <= 100000000; p *= 10) {
    for (std::uint64_t d = 0; d < 3; ++d) {
      if (p - 1 - d < 100000000) check(p - 1 - d);
      if (p + d < 100000000) check(p + d);
    }
  }
  check(99999999);
}

TEST(Digits, FormatWordWritesEveryLength) {
  std::vector<std::uint64_t> values = {0,
                                       1,
                                       9,
                                       10,
                                       99999999,
                                       100000000,
                                       9999999999999999,
                                       10000000000000000,
                                       10000000000000000000ull,
                                       ~std::uint64_t{0}};
  for (std::uint64_t p = 1, k = 0; k < 20; ++k, p *= 10) {
    values.push_back(p - 1);
    values.push_back(p);
    values.push_back(p + 1);
  }
  std::mt19937_64 rng(3);
  for (int i = 0; i < 100000; ++i) values.push_back(rng() >> (rng() % 64));
  for (std::uint64_t v : values) {
    char out[24];
    const std::size_t n = digits::format_word(v, out);
    ASSERT_EQ(std::string(out, n), std::to_string(v));
  }
}

TEST(Digits, SixteenAndNineteenDigitValues) {
  // The vector joins against the scalar lanes and a digit-by-digit sum:
  // every digit at every place, the runs of 9s and 0s where a lane would
  // overflow or a sign show, and random runs.
  auto check = [](const std::string& s) {
    std::uint64_t want = 0;
    for (char c : s.substr(0, 19)) want = want * 10 + static_cast<std::uint64_t>(c - '0');
    ASSERT_EQ(digits::nineteen_value(s.c_str()), want) << s;
    ASSERT_EQ(digits::sixteen_value(s.c_str() + 3), digits::sixteen_value_scalar(s.c_str() + 3))
        << s;
  };
  for (char fill : {'0', '9'}) {
    for (int at = 0; at < 19; ++at) {
      for (char d = '0'; d <= '9'; ++d) {
        std::string s(19, fill);
        s[static_cast<std::size_t>(at)] = d;
        check(s);
      }
    }
  }
  std::mt19937_64 rng(19);
  for (int round = 0; round < 20000; ++round) {
    // Uniform digits, or a mix of 0s and 9s only.
    const bool mixed = rng() % 2 == 0;
    std::string s(19, '0');
    for (auto& c : s) c = static_cast<char>(mixed ? (rng() % 2 ? '9' : '0') : '0' + rng() % 10);
    check(s);
  }
}

TEST(Digits, NineteenDigitsMatchPrintfOnEveryGroup) {
  // Every group of four digits in each of the four places of the last 16
  // digits, each three-digit head, powers of ten and their neighbours, and
  // random values: the lanes' quotients are exact only if they are for
  // every group. Both forms write out[0..19) and nothing around it.
  std::vector<std::uint64_t> values = {0, 1, 9999999999999999999ull};
  std::uint64_t p = 1;
  for (int k = 0; k < 19; ++k, p *= 10) {
    values.push_back(p);
    values.push_back(p - 1);
    values.push_back(p + 1);
  }
  for (std::uint64_t g = 0; g < 10000; ++g) {
    std::uint64_t place = 1;
    for (int i = 0; i < 4; ++i, place *= 10000) values.push_back(g * place + (9999 - g));
  }
  for (std::uint64_t head = 0; head < 1000; ++head)
    values.push_back(head * 10000000000000000ull + head * 12345);
  std::mt19937_64 rng(13);
  for (int i = 0; i < 100000; ++i) values.push_back(rng() % 10000000000000000000ull);
  for (std::uint64_t v : values) {
    char want[24];
    std::snprintf(want, sizeof want, "%019llu", static_cast<unsigned long long>(v));
    for (auto put : {digits::put_nineteen, digits::put_nineteen_portable}) {
      char out[21];
      std::memset(out, '#', sizeof out);
      put(v, out + 1);
      ASSERT_EQ(std::string(out + 1, 19), want) << v;
      ASSERT_EQ(out[0], '#') << v;
      ASSERT_EQ(out[20], '#') << v;
    }
  }
}

}  // namespace
