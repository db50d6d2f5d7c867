// Every operation runs the ordinary number routine at the smallest width
// that holds its operands and its exact result. Below 256^m the routines at
// width m and at the full width agree, and the bytes above m are zero on both
// sides, so the result is the same byte for byte. Only a result that really
// fills the width (a negative difference, a division by zero, a product or a
// literal that wraps) costs the whole width.
#include "expr/value.h"

#include <algorithm>
#include <cstring>

#include "number/digits.h"
#include "number/limbs.h"
#include "number/num.h"

namespace {

std::int32_t as_width(std::size_t m) { return static_cast<std::int32_t>(m); }

// Up to this width a literal is read at the whole width: counting its digits
// first, to read it at the width it needs, would cost more than it saves.
constexpr std::size_t kWholeLiteralWidth = 64;

// Bytes that certainly hold a run of `digits` decimal digits:
// 10^digits < 256^(digits * log256(10) + 1), and log256(10) < 0.41525.
std::size_t bytes_for_digits(std::size_t digits) {
  return static_cast<std::size_t>(std::uint64_t{digits} * 41525 / 100000 + 2);
}

// The end of the run of digits at `cursor`: eight bytes a step while they
// lie before `limit`, then one at a time. A long literal at a wide width
// would otherwise cost a compare and a branch for every digit before it is
// read at all.
const char* run_end(const char* cursor, const char* limit) {
  if (limit != nullptr) {
    while (limit - cursor >= 8) {
      std::uint64_t bytes;
      std::memcpy(&bytes, cursor, 8);  // the first byte is the lowest
      const int n = digits::leading_digit_bytes(bytes);
      cursor += n;
      if (n < 8) return cursor;
    }
  }
  while (digits::is_digit(*cursor)) ++cursor;
  return cursor;
}

}  // namespace

std::size_t value_size(const Value& x) { return limb::significant_bytes(x.bytes, x.used); }

void value_clear(Value& x) {
  std::memset(x.bytes, 0, x.used);
  x.used = 0;
}

const char* value_literal(const char* cursor, Value& x, std::size_t width, limb::TransformPath path,
                          const char* limit) {
  if (width <= kWholeLiteralWidth) {
    const char* const end = num_from_decimal(cursor, x.bytes, as_width(width), path);
    // The digits bound the value: the operations that meet it then look at
    // no more of it than that.
    x.used = std::min(width, bytes_for_digits(static_cast<std::size_t>(end - cursor)));
    return end;
  }
  const char* const end = run_end(cursor, limit);
  const std::size_t m = std::min(width, bytes_for_digits(static_cast<std::size_t>(end - cursor)));
  if (x.used > m) std::memset(x.bytes + m, 0, x.used - m);
  // The run's end is known now: the reader need not test its bytes again.
  num_from_decimal_run(cursor, static_cast<std::size_t>(end - cursor), x.bytes, as_width(m), path);
  x.used = limb::significant_bytes(x.bytes, m);
  return end;
}

void value_add(Value& d, const Value& t, std::size_t width) {
  const std::size_t n = std::max(d.used, t.used);
  if (n == 0) return;
  const int carry = num_add(d.bytes, t.bytes, as_width(n), 0);
  if (!carry) {
    d.used = n;
  } else if (n < width) {
    d.bytes[n] = 1;
    d.used = n + 1;
  } else {
    // The sum wrapped past the top, as 0-1+2 does, and may be small again.
    d.used = limb::significant_bytes(d.bytes, n);
  }
}

void value_sub(Value& d, const Value& t, std::size_t width) {
  const std::size_t n = std::max(d.used, t.used);
  if (n == 0) return;
  if (num_sub(d.bytes, t.bytes, as_width(n)) && n < width) {
    // Below zero: the difference wraps to 256^width minus a value that
    // fits in n bytes, so every byte above them is 0xFF.
    std::memset(d.bytes + n, 0xFF, width - n);
    d.used = width;
    return;
  }
  d.used = limb::significant_bytes(d.bytes, n);
}

void value_mul(Value& d, const Value& f, std::uint8_t* scratch, std::size_t width,
               limb::TransformPath path) {
  const std::size_t dn = value_size(d), fn = value_size(f);
  if (dn == 0 || fn == 0) {
    value_clear(d);
    return;
  }
  const std::size_t m = std::min(width, dn + fn);
  num_mul(d.bytes, f.bytes, scratch, as_width(m), path);
  std::memcpy(d.bytes, scratch, m);
  d.used = limb::significant_bytes(d.bytes, m);
}

void value_div(Value& d, const Value& f, std::uint8_t* scratch, std::size_t width,
               limb::TransformPath path) {
  const std::size_t fn = value_size(f);
  if (fn == 0) {
    std::memset(d.bytes, 0xFF, width);
    d.used = width;
    return;
  }
  const std::size_t dn = value_size(d);
  if (dn < fn) {  // the quotient is zero
    value_clear(d);
    return;
  }
  num_divmod(d.bytes, f.bytes, scratch, as_width(dn), path);
  d.used = limb::significant_bytes(d.bytes, dn);
}
