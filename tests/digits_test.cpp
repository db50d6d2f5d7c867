// The word-at-a-time digit reader against a byte-by-byte reading, for runs
// of every length cut by every kind of byte, at every distance from the end
// it may read to.
#include "number/digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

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
  }
}

}  // namespace
