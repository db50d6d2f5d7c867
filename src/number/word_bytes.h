// Words of a byte buffer of any alignment, and the partial top word of a
// number whose width is not a multiple of 8, read and written without
// touching a byte beyond it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace limb::bytes {

inline std::uint64_t load_word(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
inline void store_word(std::uint8_t* p, std::uint64_t w) { std::memcpy(p, &w, 8); }

// The low `k` bytes (k < 8) at p, zero-extended, and their store: pieces of
// 4, 2 and 1 bytes as the bits of k say. A memcpy of variable length would
// be a library call, a byte loop up to seven dependent steps; overlapping
// pieces would be fewer, but a load that spans two earlier stores cannot
// take its bytes from them and waits for the cache, and that is the common
// case of a number written by one call and read by the next.
inline std::uint64_t load_part(const std::uint8_t* p, std::size_t k) {
  std::uint64_t w = 0;
  if (k & 4) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    w = v;
  }
  if (k & 2) {
    std::uint16_t v;
    std::memcpy(&v, p + (k & 4), 2);
    w |= static_cast<std::uint64_t>(v) << (8 * (k & 4));
  }
  if (k & 1) w |= static_cast<std::uint64_t>(p[k & 6]) << (8 * (k & 6));
  return w;
}
inline void store_part(std::uint8_t* p, std::uint64_t w, std::size_t k) {
  if (k & 4) {
    const auto v = static_cast<std::uint32_t>(w);
    std::memcpy(p, &v, 4);
  }
  if (k & 2) {
    const auto v = static_cast<std::uint16_t>(w >> (8 * (k & 4)));
    std::memcpy(p + (k & 4), &v, 2);
  }
  if (k & 1) p[k & 6] = static_cast<std::uint8_t>(w >> (8 * (k & 6)));
}

}  // namespace limb::bytes
