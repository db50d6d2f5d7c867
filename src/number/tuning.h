// The tuning table: every size at which the number routines change method
// or cut their work, in one place, each with where it came from. Crossovers
// (one method against another, for speed) come first, then the cut points
// that hold memory down, then the transform paths and what depends on them.
//
// "Placed by" names the benchmark that measured the crossing (bench/bench.cpp,
// scripts/bench.sh), what the method was timed against, and the commit that
// set the value (git log -S) with its subject. No commit names its
// processor: the IFMA and AVX2 figures need one with those instructions,
// as this project's machine has (it reports itself as "AMD EPYC"); for the
// others the processor is not recorded. scripts/tune.sh re-measures the
// crossovers on the machine at hand and prints the table it would choose
// beside this one.
//
// Beside their code stay the sizes that shape one method rather than choose
// between two: the transforms' geometry (points per leaf, lean tables from
// 2^14 points: ntt_common.h), the chunks per pass of decimal writing
// (kChunksPerPass, radix.h), the widths with code fixed to them
// (kSmallCarryWidth, num_arith.cpp) and the quick path's widths (src/expr).
#pragma once

#include <cstddef>

namespace limb {

// The ways the number-theoretic transforms run: scalar (any 64-bit target),
// AVX2 doubles with FMA, AVX-512 IFMA lanes (ntt_scalar.cpp, ntt_avx2.cpp,
// ntt_ifma.cpp). best_transform_path() (ntt.h) asks the processor which it
// can run; a Scratch block (scratch.h) carries the one its call takes.
enum class TransformPath : unsigned char { scalar, avx2, ifma };

namespace detail {

using limb::TransformPath;

// --- Products (mul.cpp), sizes in limbs of the smaller operand ---

// Below this, schoolbook rows win over Karatsuba.
// Placed by: bench algo/N/karatsuba against algo/N/basecase (f7eff9e "Subquadratic multiplication:
// Karatsuba, Mulders' short product and three-prime transforms").
constexpr std::size_t kKaratsubaThreshold = 28;
// From this, a schoolbook square forms each cross product once; below it
// the rows' extra pass costs more than the products it saves.
// Placed by: bench square/N/mul against the plain product (620bc83 "Squares: schoolbook, Karatsuba,
// Toom-3 and Toom-4 variants").
constexpr std::size_t kSqrRowsThreshold = 8;
// Below this, a square is done by schoolbook rows (half a product's cost).
// Placed by: bench square/28..64 against mpn_sqr, best-of runs (e97ef8f "Squares stay in schoolbook
// rows up to 40 limbs").
constexpr std::size_t kSqrKaratsubaThreshold = 40;
// From this, a balanced product splits in three (Toom-3) rather than two.
// Placed by: one level of Toom-3 against Karatsuba at the same size, in one
// process (1.00-1.07 of its time at 100-150 limbs, 0.92-0.97 from 170)
// (f4b4cb6 "Toom-3 from 160 limbs").
constexpr std::size_t kToom3Threshold = 160;
// From this many limbs of the smaller operand b an unbalanced product
// splits as Toom-3x2 where a is at least 1.4 times as long as b (b short
// beside a), and from kToom32Threshold where a is at least 1.25 times as
// long (mul.cpp says for which shapes).
// Placed by: bench shape/AxB/mul against the slices it replaces, in one
// process (60x40: 0.94, 78x54: 0.89) (4b8f4b3 "Toom-3x2 up to
// 1.8 times b's length, and from 40 limbs for the joins' shapes"; 56 from
// 9a38f27 "Toom-3x2 for unbalanced products", against mpn_mul).
constexpr std::size_t kToom32ShortThreshold = 40;
constexpr std::size_t kToom32Threshold = 56;
// From this, a product with a about twice as long as b splits as Toom-4x2
// (mul.cpp says for which shapes).
// Placed by: bench shape/350x150 and 250x110 against mpn_mul, best-of
// runs (73ffa70 "Toom-4x2 for products with a 1.8 to 2.5 times
// as long as b").
constexpr std::size_t kToom42Threshold = 56;
// From this, a balanced product splits in four (Toom-4).
// Placed by: bench shape/256x256 against mpn_mul (1.22 -> 1.14 of its
// time) (9401eab "Toom-4 for balanced products from 220 limbs;
// Toom-3 from 120").
constexpr std::size_t kToom4Threshold = 220;
// Below this, a low-half product is done by truncated schoolbook rows
// rather than Mulders' split.
// Placed by: bench algo/N/mullo against algo/N/mullo_basecase (f7eff9e, as kKaratsubaThreshold).
constexpr std::size_t kMulloKaratsubaThreshold = 40;

// --- Transform products, per path (mul.cpp, radix.cpp) ---

// From these, ntt_mul beats Toom-3/Toom-4 (products) and Mulders' split
// (low halves) on the scalar transforms.
// Placed by: bench algo/N/ntt and ntt_lo against karatsuba and mullo;
// (bd3562f "Benchmark against GMP, threshold
// tuning, long multiplication runs").
constexpr std::size_t kNttThreshold = 1600;
constexpr std::size_t kMulloNttThreshold = 1800;
// The same on the IFMA path.
// Placed by: the IFMA transform against Toom-3; the record gives no
// benchmark or processor (3961acb "Transform product in AVX-512 IFMA
// lanes, chosen at run time").
constexpr std::size_t kNttThresholdIfma = 400;
constexpr std::size_t kMulloNttThresholdIfma = 400;
// The same on the AVX2 path.
// Placed by: bench path/N/ntt_avx2 and ntt_avx2_lo (then ntt_fma) against path/N/toom3 and
// path/N/mulders_parts, side by side in one run (0.84 at 384 limbs, 0.63
// at 448; short products 0.78 at 448) (e29df99 "FMA path
// thresholds from the bench: 400 limbs for products, 500 for short ones").
constexpr std::size_t kNttThresholdAvx2 = 400;
constexpr std::size_t kMulloNttThresholdAvx2 = 500;

}  // namespace detail

// --- Division (divide.cpp, div_dc.cpp, div_newton.cpp), in divisor limbs ---

// Below this many divisor limbs (or quotient limbs), long division beats
// divide and conquer.
// Placed by: the two divisions against each other; the record gives no
// benchmark or processor (c5b1862 "Divide-and-conquer division and decimal
// conversion for long numbers").
constexpr std::size_t kDivideConquerLimbs = 40;
// From these many divisor limbs, when the quotient is at least half as
// long, division multiplies by a reciprocal (Newton) instead of splitting:
// kNewtonLimbs where the scalar transforms multiply, kNewtonLimbsVector
// where either vector path does (products several times faster move the
// crossover down).
// Placed by: one division by reciprocal against divide and conquer at
// divisors of half the width, under load; scalar: crossing near 60000
// limbs (43ab728 "Newton division only for divisors from 30000 limbs; its
// own threshold for powers of ten");
// vector: crossing between 1250 and 1875 limbs on the IFMA path
// (ae23cbe "Division by reciprocal from 1500 divisor limbs where the
// vector transforms multiply"); the AVX2 path was not measured apart.
constexpr std::size_t kNewtonLimbs = 30000;
constexpr std::size_t kNewtonLimbsVector = 1500;
// Reciprocals below this many limbs come from one long division rather
// than Newton's iteration.
// Placed by: none recorded (fe6e52e "Number layer: one home per
// algorithm", which moved it; it is the iteration's base case).
constexpr std::size_t kReciprocalBaseLimbs = 64;

// --- Decimal conversion (radix.cpp, num_decimal.cpp) ---

// Numbers of fewer limbs are written without splits: by fixed-point
// fractions or repeated single-limb division (kFractionLimbs says which).
// Placed by: bench num_to_decimal (the bench preset's fwcalc_bench,
// --benchmark_filter=to_decimal) with 30, 45, 60, 64 and 69, the builds
// run in turn, best of 7 to 9 runs each: 60 against 30 took 0.70 of the
// time at 240 bytes, 0.79 at 256, 0.86 at 320 and 400, 0.93 at 472 and
// 0.96 to 1.00 from 512 to 4096; 45 gained less from 400 bytes, 64 and
// 69 no more. Measured with the fixed-point leaves (was 30, c5b1862, and
// kept by 03d7cb1 "Tune the conversion thresholds", when the leaves
// divided by 10^19).
constexpr std::size_t kToDecimalLimbs = 60;
// From this many limbs, where the processor has mulx and adx, those short
// numbers are written by fixed-point fractions, whose product and rows
// take the row kernels; below it, and without the kernels (C rows: 0.88
// to 1.13 of the division's time at 8 to 29 limbs, above 1 at most), by
// division.
// Placed by: the chunks of random values by both methods timed side by
// side in one process, 2 to 29 limbs (fractions 1.06 to 1.12 of the
// division's time at 6 and 7 limbs, 0.86 to 0.92 at 8 to 10, 0.76 to 0.82
// from 12), on a 2-core AMD EPYC with ADX.
constexpr std::size_t kFractionLimbs = 8;
// Digit runs of fewer 19-digit chunks, or widths of fewer limbs, are read
// by repeated single-limb multiplication (read_decimal_rows). With the row
// kernel a chunk a pass and the chunks' digits joined in vectors, that is
// the quicker up to about 300 chunks.
// Placed by: bench/conversions/run.sh at 1024 to 3072 bytes, reading by
// rows against reading by halves, on a 2-core AMD EPYC with ADX and IFMA:
// rows 0.79 to 0.86 of the halves' time at 1280 to 2304 bytes, even at
// 2560, 1.1 to 1.2 times at 2816 and 3072 (was 160 before the vector
// joins; 100, 03d7cb1, before the rows used the kernel).
constexpr std::size_t kFromDecimalChunks = 300;
// Runs of a known length from this many chunks, in widths of more than 64
// limbs, are read by blocks of 64 chunks (radix_blocks.h) rather than by
// rows, up to kFromDecimalChunks.
// Placed by: num_from_decimal_run at 2400 bytes on 16 random runs of each
// length, best of 200 passes, rows against blocks in turn, on a 2-core AMD
// EPYC with ADX: blocks 1.00 of the rows' time at 1520 digits, 0.99 at
// 1700, 0.95 at 1900, 0.92 at 2100 to 2466 (1024 bytes), 0.90 at 3000,
// 0.88 at 4000, 0.84 at 5600.
constexpr std::size_t kBlockReadChunks = 96;
// Reading multiplies by 10^19 through the processor's row kernel from this
// many limbs of value; shorter rows are quicker in C.
// Placed by: bench/conversions/run.sh at 8 to 1024 bytes against the C row,
// on the same machine.
constexpr std::size_t kRowReadLimbs = 8;
// Chunks that reading joins by single-limb steps before halves are joined
// by multiplication.
// Placed by: none recorded (c5b1862, as kDivideConquerLimbs).
constexpr std::size_t kJoinBaseChunks = 16;
// Powers of ten of at least this many limbs (after their zero limbs) are
// divided by through one reciprocal per level: kReciprocalPowerLimbs on the
// scalar and AVX2 paths, kReciprocalPowerLimbsIfma on the IFMA path.
// Placed by: bench to_decimal against mpz_get_str; scalar: (43ab728, as kNewtonLimbs); IFMA: 0.89
// -> 0.75 of mpz_get_str at 10^5 bytes (3567f25 "Decimal writing: powers from 500 limbs get
// reciprocals where the vector transforms multiply").
constexpr std::size_t kReciprocalPowerLimbs = 2000;
constexpr std::size_t kReciprocalPowerLimbsIfma = 500;
// Powers with reciprocals of at least this many limbs are divided by in
// quotient blocks of a quarter of their length (see div_qr_top).
// Placed by: bench/memory against the peak of whole blocks (six to ten
// times the number before) (2ed3616 "Decimal conversions in the
// number's own limbs").
constexpr std::size_t kShortBlockPowerLimbs = 16384;

// --- Cuts that hold memory down (placed by bench/memory, against the
// --- peak they save and the time they cost) ---

// Divisors of this many limbs or more are worked through in quotient
// blocks of half their length, with lean remainders (div_newton.h).
// Placed by: bench/print_max, printing 0-1 at the largest width (2.36 GB
// peak before) (78ba0af "Printing long numbers: digits go out in
// pieces, divisions work in place").
constexpr std::size_t kLeanDivisorLimbs = std::size_t{1} << 22;
// The pieces of the longest products in converting a number of n limbs
// are an eighth of it, but never below this many limbs, where the pieces'
// cost would show and their memory would not.
// Placed by: bench to_decimal/from_decimal at 10^5 bytes against GMP
// (0.92 of its time with smaller pieces) (c4a64ef "Decimal
// reading: whole products below 16384 limbs").
constexpr std::size_t kMinPieceLimbs = 16384;
// Writing: the most that the number, the powers, the reciprocals and a
// split's scratch may reach together, in tenths of the number's limbs,
// when choosing half blocks over quarter ones.
// Placed by: bench/memory at 10^6 bytes (5.2 widths at 3.5, 4.0 at 3.0),
// (b613358 "Decimal writing: half blocks only within 3 times the
// number").
constexpr std::size_t kSplitTenths = 30;
// Writing: the most they are likely to touch together, in tenths of the
// number's limbs, before the longest powers below kShortBlockPowerLimbs
// take half blocks instead of whole ones.
// Placed by: bench/memory at 10^5 bytes (over four times the number
// before) (5aa8317 "Decimal conversions: joins read their high
// half in place...").
constexpr std::size_t kTouchTenths = 36;
// Reading a number of at least kBoundedReadLimbs limbs keeps what it
// touches, its result included, within kReadTenths / 10 times the number.
// Placed by: bench/memory at 10^5 to 3 10^5 bytes (5 to 6 times the number
// before, 3.3-3.4 after) (a2aabd9 "Reading: keep what long
// numbers touch within 3.4 times the number"; 8192 from ecd9ee1 "Reading:
// one segment for the width's own digits; no cuts below the transforms").
constexpr std::size_t kBoundedReadLimbs = 8192;
constexpr std::size_t kReadTenths = 34;
// The shortest blocks of a reading level whose powers are moved down:
// below, the joins' scratch is small beside the powers and the moves cost
// more than they save.
// Placed by: bench/memory (a2aabd9, as kReadTenths).
constexpr std::size_t kCompactBlockChunks = 1024;
// From this many product limbs, num_mul multiplies limb-aligned operands
// where they lie; below it their copies cost less than the care.
// Placed by: bench/memory (three widths of copies saved); the crossing
// itself not recorded (5b163c1 "num_mul: long operands are multiplied
// where they lie").
constexpr std::size_t kInPlaceMulLimbs = 64;

// --- What depends on the transform path ---

// From this many limbs (the smaller operand) mul and mullo hand a product
// to the transforms of `path`.
constexpr std::size_t ntt_threshold(TransformPath path) {
  return path == TransformPath::ifma   ? detail::kNttThresholdIfma
         : path == TransformPath::avx2 ? detail::kNttThresholdAvx2
                                       : detail::kNttThreshold;
}
constexpr std::size_t mullo_ntt_threshold(TransformPath path) {
  return path == TransformPath::ifma   ? detail::kMulloNttThresholdIfma
         : path == TransformPath::avx2 ? detail::kMulloNttThresholdAvx2
                                       : detail::kMulloNttThreshold;
}
// From this many divisor limbs division goes through a reciprocal.
constexpr std::size_t newton_limbs(TransformPath path) {
  return path == TransformPath::scalar ? kNewtonLimbs : kNewtonLimbsVector;
}
// From this many limbs decimal writing divides by a power of ten through a
// reciprocal shared by its level.
constexpr std::size_t reciprocal_power_limbs(TransformPath path) {
  return path == TransformPath::ifma ? kReciprocalPowerLimbsIfma : kReciprocalPowerLimbs;
}

}  // namespace limb
