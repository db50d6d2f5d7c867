// Schoolbook rows with the x86-64 BMI2 and ADX instructions: mulx leaves the
// flags alone, so the carries of the products (adcx, carry flag) and of the
// sums into the result (adox, overflow flag) run as two chains side by
// side. About a third faster than the portable rows, which stay for other
// processors and for machines without these instructions (checked at run
// time by adx_available).
#pragma once

#include <cstddef>

#include "number/limbs.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace limb::detail {

#if defined(__x86_64__) && defined(__GNUC__)
#define FWCALC_HAVE_ADX_ROWS 1

inline bool detect_adx() {
  unsigned a, b, c, d;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & (1u << 8)) && (b & (1u << 19));  // BMI2 (mulx) and ADX
}

// Asked once, when the program starts (cpuid is slow); the answer cannot
// change. Set before main, so nothing needs to guard its first use.
inline const bool kAdxAvailable = detect_adx();

inline bool adx_available() { return kAdxAvailable; }

// The loops below count rcx up to zero and end on jrcxz: inc or dec would
// clobber the overflow flag that carries one of the chains. Each runs in
// blocks of four limbs, all in one asm statement so that both chains run
// through from the first limb to the last (a prefix in C cost the short
// rows of the joins and the small divisions a tenth of their time).

// The rows of addmul_1_adx, mul_1_adx and submul_1_adx: `start` sets the
// flags (each entry begins with it), and `sum` is what a limb of the
// product does with r's: the overflow chain's addition, or nothing. Both
// chains run through blocks of four limbs. n % 4 of 2 or 3 enters the
// first block in its middle (the pointers moved back by the limbs it
// skips), so those rows cost what their limbs cost, where a loop of single
// limbs before the blocks took a twentieth longer at 11, 15 or 19 limbs;
// n % 4 of 1 takes its limb before the blocks (the caller counts the
// blocks accordingly: row_blocks), and leaves through label 19 when it
// has no blocks after, jrcxz reaching only 127 bytes on. Expects the carry
// register and hi0 zero.
#define FWCALC_ROW(start, sum0, sum1, sum2, sum3)      \
  "cmp $1, %[rem]\n\t"                                 \
  "jb 10f\n\t"                                         \
  "je 11f\n\t"                                         \
  "cmp $2, %[rem]\n\t"                                 \
  "ja 13f\n\t"                                         \
  "lea -16(%[a]), %[a]\n\t"                            \
  "lea -16(%[r]), %[r]\n\t" start                      \
  "jmp 22f\n"                                          \
  "13:\n\t"                                            \
  "lea -8(%[a]), %[a]\n\t"                             \
  "lea -8(%[r]), %[r]\n\t" start                       \
  "jmp 21f\n"                                          \
  "11:\n\t" start "mulx (%[a]), %[lo0], %[c]\n\t" sum0 \
  "mov %[lo0], (%[r])\n\t"                             \
  "lea 8(%[a]), %[a]\n\t"                              \
  "lea 8(%[r]), %[r]\n\t"                              \
  "jrcxz 19f\n\t" /* 2f: beyond reach */               \
  "jmp 20f\n"                                          \
  "19:\n\t"                                            \
  "jmp 2f\n"                                           \
  "10:\n\t" start                                      \
  "20:\n\t"                                            \
  "mulx (%[a]), %[lo0], %[hi0]\n\t"                    \
  "adcx %[c], %[lo0]\n\t" sum0                         \
  "mov %[lo0], (%[r])\n"                               \
  "21:\n\t"                                            \
  "mulx 8(%[a]), %[lo1], %[c]\n\t"                     \
  "adcx %[hi0], %[lo1]\n\t" sum1                       \
  "mov %[lo1], 8(%[r])\n"                              \
  "22:\n\t"                                            \
  "mulx 16(%[a]), %[lo0], %[hi0]\n\t"                  \
  "adcx %[c], %[lo0]\n\t" sum2                         \
  "mov %[lo0], 16(%[r])\n\t"                           \
  "mulx 24(%[a]), %[lo1], %[c]\n\t"                    \
  "adcx %[hi0], %[lo1]\n\t" sum3                       \
  "mov %[lo1], 24(%[r])\n\t"                           \
  "lea 32(%[a]), %[a]\n\t"                             \
  "lea 32(%[r]), %[r]\n\t"                             \
  "lea 1(%[n]), %[n]\n\t"                              \
  "jrcxz 2f\n\t"                                       \
  "jmp 20b\n"                                          \
  "2:\n\t"

// The blocks of four after the entry: n / 4 when n % 4 is 1 (its single
// limb comes first), otherwise one more for the part block it enters.
inline std::ptrdiff_t row_blocks(std::size_t n) {
  return static_cast<std::ptrdiff_t>(n % 4 == 1 ? n / 4 : (n + 3) / 4);
}

// r[0..n) += a[0..n) * b; returns the limb carried out of r[n-1]. n >= 1.
// Only where adx_available().
inline limb_t addmul_1_adx(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
  std::ptrdiff_t count = -row_blocks(n);
  limb_t carry = 0, lo0, hi0 = 0, lo1;
  asm(FWCALC_ROW("xor %k[lo0], %k[lo0]\n\t", "adox (%[r]), %[lo0]\n\t", "adox 8(%[r]), %[lo1]\n\t",
                                         "adox 16(%[r]), %[lo0]\n\t",
                                         "adox 24(%[r]), %[lo1]\n\t")
      "mov $0, %k[lo0]\n\t"    // mov leaves the flags alone
      "adcx %[lo0], %[c]\n\t"  // the top limb cannot overflow
      "adox %[lo0], %[c]"
      : [r] "+r"(r), [a] "+r"(a), [n] "+c"(count), [c] "+r"(carry), [lo0] "=&r"(lo0),
        [hi0] "+r"(hi0), [lo1] "=&r"(lo1)
      : "d"(b), [rem] "r"(n % 4)
      : "cc", "memory");
  return carry;
}

// r[0..n) = a[0..n) * b; returns the high limb. n >= 1. Only where
// adx_available(). One chain: the row has nothing of r to add.
inline limb_t mul_1_adx(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
  std::ptrdiff_t count = -row_blocks(n);
  limb_t carry = 0, lo0, hi0 = 0, lo1;
  asm(FWCALC_ROW("xor %k[lo0], %k[lo0]\n\t", "", "", "", "")
      "mov $0, %k[lo0]\n\t"
      "adcx %[lo0], %[c]"
      : [r] "+r"(r), [a] "+r"(a), [n] "+c"(count), [c] "+r"(carry), [lo0] "=&r"(lo0),
        [hi0] "+r"(hi0), [lo1] "=&r"(lo1)
      : "d"(b), [rem] "r"(n % 4)
      : "cc", "memory");
  return carry;
}

// r[0..n) -= a[0..n) * b; returns the limb borrowed out of r[n-1]. n >= 1.
// Only where adx_available(). Adds r and the complement of the product
// a * b + 1 instead, limb by limb: the carry chain forms the product's
// limbs, the overflow chain (set at the start for the + 1) adds each one's
// complement to r's limb in place, and the borrow is the product's top
// limb plus one if that chain ends without a carry.
inline limb_t submul_1_adx(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
  std::ptrdiff_t count = -row_blocks(n);
  limb_t borrow = 0, lo0, hi0 = 0, lo1, t;
  // clang-format off
#define FWCALC_SUB_FROM(off, lo) \
  "not %[" lo "]\n\t"            \
  "adox " off "(%[r]), %[" lo "]\n\t"
  // clang-format on
  asm(FWCALC_ROW("movabs $0x4000000000000000, %[t]\n\t"
                 "add %[t], %[t]\n\t",  // overflow flag set, carry flag clear
                 FWCALC_SUB_FROM("", "lo0"), FWCALC_SUB_FROM("8", "lo1"),
                 FWCALC_SUB_FROM("16", "lo0"), FWCALC_SUB_FROM("24", "lo1"))
      "mov $0, %k[t]\n\t"
      "adcx %[t], %[c]\n\t"  // the product's top limb
      "setno %b[t]\n\t"
      "add %[t], %[c]"
      : [r] "+r"(r), [a] "+r"(a), [n] "+c"(count), [c] "+r"(borrow), [lo0] "=&r"(lo0),
        [hi0] "+r"(hi0), [lo1] "=&r"(lo1), [t] "=&r"(t)
      : "d"(b), [rem] "r"(n % 4)
      : "cc", "memory");
#undef FWCALC_SUB_FROM
  return borrow;
}

#undef FWCALC_ROW

// The rows a schoolbook product or square takes, by length: rows shorter
// than one block of the kernels are quicker in C, and so is a first row
// (one chain only) of under two blocks. Only where adx_available().
inline limb_t row_addmul_1(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
  return n < 4 ? addmul_1(r, a, n, b) : addmul_1_adx(r, a, n, b);
}
inline limb_t row_mul_1(limb_t* r, const limb_t* a, std::size_t n, limb_t b) {
  return n < 8 ? mul_1(r, a, n, b) : mul_1_adx(r, a, n, b);
}

#else
inline bool adx_available() { return false; }
#endif

}  // namespace limb::detail
