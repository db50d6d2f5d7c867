// Times every number routine at widths from 1 byte to 10^7 bytes and, in the
// same run on the same operands, GMP's nearest low-level routine; then prints
// the ratio ours/GMP per routine and width.
//
// Peers (GMP's mpn layer, the fastest thing it has for each job):
//   num_add            mpn_add_n
//   num_sub            mpn_sub_n
//   num_mul            mpn_mul_n, the full 2n-limb product (the low-half
//                      product mpn_mullo_n is not public in every GMP), so
//                      the peer does more work than the width needs. Ours
//                      zeroes its first factor, so its loop multiplies the
//                      last product next, alternating two buffers by a swap
//                      of pointers.
//   num_divmod         mpn_tdiv_qr; width-byte dividend, divisor of half the
//                      width. Ours restores the dividend (which it overwrites
//                      with the quotient) each time, inside the timing, by
//                      word moves in line rather than a call to memcpy.
//   num_from_decimal   mpn_set_str on the digit values (ASCII already
//                      stripped for it); ours reads the ASCII digits.
//   num_from_decimal_run  the same, ours given the run's length (as a
//                      caller that has found it already), so it reads the
//                      digits a word at a time without testing each byte.
//   num_to_decimal     mpn_get_str, which destroys its input, so the peer
//                      copies the value each time inside the timing. This is
//                      num_print_decimal without the final write.
// The digit runs are as long as the width holds: floor(8 width log10 2).
// Divisions and conversions cycle through up to 16 different operands,
// the same for both sides (operand_count).
//
// Times are CPU times (the machine may be shared). With
// --benchmark_repetitions the table shows each cell's median. A first
// argument --widths=2,3,9 (widths in bytes) replaces the row of widths.
// Usual Google Benchmark flags apply, e.g. --benchmark_filter=mul to run one routine, or
// --benchmark_filter=-'(divmod|decimal).*/10000000/' to skip cells (names
// end in /min_time:... at the largest widths); a cell with one side missing
// shows "-".
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "number/limbs.h"
#include "number/mul.h"
#include "number/mul_internal.h"
#include "number/ntt.h"
#include "number/num.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::vector<std::int32_t> kDefaultWidths = {1, 8, 32, 1000, 10000, 100000, 1000000, 10000000};
const char* const kRoutines[] = {"num_add",       "num_sub",          "num_mul",
                                 "num_divmod",    "num_from_decimal", "num_from_decimal_run",
                                 "num_to_decimal"};

std::size_t limbs(std::int32_t width) { return (static_cast<std::size_t>(width) + 7) / 8; }

// Random bytes with a non-zero top byte, so GMP sees full-size operands.
Bytes random_bytes(std::size_t width, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  Bytes x(width);
  for (auto& b : x) b = static_cast<std::uint8_t>(rng());
  x[width - 1] |= 0x80;
  x[0] |= 1;  // odd: repeated products keep their full size
  return x;
}

// How many different operands a routine whose branches depend on the data
// (a division, a conversion) cycles through: one operand timed over and
// over lets the branch predictor learn its every branch, which real input
// never allows, and so rewards branches over branch-free code. As many as
// fit in 64 KB, from 1 to 16.
std::size_t operand_count(std::int32_t width) {
  return std::clamp<std::size_t>((std::size_t{1} << 16) / static_cast<std::size_t>(width), 1, 16);
}

// The operand sets of those routines, the same for ours and GMP's: values
// of `bytes` bytes from seeds `seed`, `seed` + 100, ... (and digit_runs).
std::vector<Bytes> random_operands(std::int32_t width, std::size_t bytes, std::uint64_t seed) {
  std::vector<Bytes> set;
  for (std::size_t k = 0; k < operand_count(width); ++k)
    set.push_back(random_bytes(bytes, seed + 100 * k));
  return set;
}

// The operand after k of a set of n, in turn.
std::size_t next_operand(std::size_t k, std::size_t n) { return k + 1 == n ? 0 : k + 1; }

// `width` bytes padded to whole limbs for GMP.
std::vector<mp_limb_t> to_limbs(const Bytes& x) {
  std::vector<mp_limb_t> v((x.size() + 7) / 8, 0);
  std::memcpy(v.data(), x.data(), x.size());
  return v;
}

std::string digit_run(std::int32_t width, std::uint64_t seed) {
  const auto len = static_cast<std::size_t>(std::floor(8.0 * width * std::log10(2.0)));
  std::mt19937_64 rng(seed);
  std::string s(len ? len : 1, '0');
  for (auto& c : s) c = static_cast<char>('0' + rng() % 10);
  s[0] = static_cast<char>('1' + rng() % 9);
  return s;
}

std::vector<std::string> digit_runs(std::int32_t width) {
  std::vector<std::string> set;
  for (std::size_t k = 0; k < operand_count(width); ++k)
    set.push_back(digit_run(width, 4 + 100 * k));
  return set;
}

// dst[0..n) = src[0..n), dst having room for n rounded up to whole words:
// word moves in line, where a call to memcpy would cost a third of a
// division at the small widths. The empty asm keeps the compiler from
// turning the loop back into that call.
void restore(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, src + i, 8);
    std::memcpy(dst + i, &word, 8);
    asm volatile("" : : : "memory");
  }
  for (; i < n; ++i) dst[i] = src[i];
}

void ours(benchmark::State& st, const std::string& routine, std::int32_t w) {
  const std::size_t n = static_cast<std::size_t>(w);
  Bytes a = random_bytes(n, 1), b = random_bytes(n, 2), c(n);
  if (routine == "num_add") {
    for (auto _ : st) benchmark::DoNotOptimize(num_add(a.data(), b.data(), w, 0));
  } else if (routine == "num_sub") {
    for (auto _ : st) benchmark::DoNotOptimize(num_sub(a.data(), b.data(), w));
  } else if (routine == "num_mul") {
    // Each call leaves its first factor at zero: alternate the two buffers,
    // by swapping two pointers (swapping the vectors moved three words each).
    std::uint8_t* x = a.data();
    std::uint8_t* y = c.data();
    for (auto _ : st) {
      num_mul(x, b.data(), y, w);
      std::swap(x, y);
      benchmark::ClobberMemory();
    }
  } else if (routine == "num_divmod") {
    const std::vector<Bytes> dividends = random_operands(w, n, 1);
    std::vector<Bytes> divisors = random_operands(w, (n + 1) / 2, 3);
    for (Bytes& d : divisors) d.resize(n, 0);
    a.resize(8 * limbs(w));  // room for the whole words restore() moves
    std::size_t k = 0;
    for (auto _ : st) {
      restore(a.data(), dividends[k].data(), n);
      num_divmod(a.data(), divisors[k].data(), c.data(), w);
      benchmark::ClobberMemory();
      k = next_operand(k, dividends.size());
    }
  } else if (routine == "num_from_decimal" || routine == "num_from_decimal_run") {
    const std::vector<std::string> runs = digit_runs(w);
    const bool known_length = routine == "num_from_decimal_run";
    std::size_t k = 0;
    for (auto _ : st) {
      if (known_length) {
        num_from_decimal_run(runs[k].data(), runs[k].size(), a.data(), w);
      } else {
        benchmark::DoNotOptimize(num_from_decimal(runs[k].c_str(), a.data(), w));
      }
      benchmark::ClobberMemory();
      k = next_operand(k, runs.size());
    }
  } else if (routine == "num_to_decimal") {
    const std::vector<Bytes> values = random_operands(w, n, 1);
    std::string out(num_decimal_capacity(w), '\0');
    std::size_t k = 0;
    for (auto _ : st) {
      benchmark::DoNotOptimize(num_to_decimal(values[k].data(), w, out.data()));
      k = next_operand(k, values.size());
    }
  }
}

void gmp(benchmark::State& st, const std::string& routine, std::int32_t w) {
  const std::size_t n = static_cast<std::size_t>(w);
  const mp_size_t ln = static_cast<mp_size_t>(limbs(w));
  auto a = to_limbs(random_bytes(n, 1)), b = to_limbs(random_bytes(n, 2));
  std::vector<mp_limb_t> r(2 * limbs(w) + 2);
  if (routine == "num_add") {
    for (auto _ : st) benchmark::DoNotOptimize(mpn_add_n(a.data(), a.data(), b.data(), ln));
  } else if (routine == "num_sub") {
    for (auto _ : st) benchmark::DoNotOptimize(mpn_sub_n(a.data(), a.data(), b.data(), ln));
  } else if (routine == "num_mul") {
    for (auto _ : st) {
      mpn_mul_n(r.data(), a.data(), b.data(), ln);
      benchmark::ClobberMemory();
    }
  } else if (routine == "num_divmod") {
    // The same operands as ours, in the same turn.
    std::vector<std::vector<mp_limb_t>> dividends, divisors;
    for (const Bytes& x : random_operands(w, n, 1)) dividends.push_back(to_limbs(x));
    for (const Bytes& x : random_operands(w, (n + 1) / 2, 3)) divisors.push_back(to_limbs(x));
    const mp_size_t dn = static_cast<mp_size_t>(divisors[0].size());
    std::vector<mp_limb_t> q(static_cast<std::size_t>(ln - dn + 1));
    std::size_t k = 0;
    for (auto _ : st) {
      mpn_tdiv_qr(q.data(), r.data(), 0, dividends[k].data(), ln, divisors[k].data(), dn);
      benchmark::ClobberMemory();
      k = next_operand(k, dividends.size());
    }
  } else if (routine == "num_from_decimal" || routine == "num_from_decimal_run") {
    std::vector<std::string> runs = digit_runs(w);
    for (std::string& run : runs) {
      for (auto& c : run) c = static_cast<char>(c - '0');
    }
    // mpn_set_str may write one limb beyond what the value needs.
    std::vector<mp_limb_t> x(runs[0].size() / 19 + 2);
    std::size_t k = 0;
    for (auto _ : st) {
      benchmark::DoNotOptimize(mpn_set_str(
          x.data(), reinterpret_cast<unsigned char*>(runs[k].data()), runs[k].size(), 10));
      k = next_operand(k, runs.size());
    }
  } else if (routine == "num_to_decimal") {
    std::vector<std::vector<mp_limb_t>> values;
    for (const Bytes& x : random_operands(w, n, 1)) values.push_back(to_limbs(x));
    std::vector<unsigned char> out(num_decimal_capacity(w) + 1);
    std::vector<mp_limb_t> x(values[0].size() + 1);
    std::size_t k = 0;
    for (auto _ : st) {
      std::memcpy(x.data(), values[k].data(), values[k].size() * sizeof(mp_limb_t));
      benchmark::DoNotOptimize(mpn_get_str(out.data(), 10, x.data(), ln));
      k = next_operand(k, values.size());
    }
  }
}

// Passes the runs to the console as usual and keeps each one's time per
// iteration for the table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  explicit TableReporter(std::vector<std::int32_t> widths) : widths_(std::move(widths)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    // With --benchmark_repetitions the table takes each cell's median (the
    // mean, deviation and variation rows would otherwise overwrite it).
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations <= 0) continue;
      const std::string& cell = run.run_name.function_name;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      if (!median && from_median_.count(cell)) continue;
      seconds_[cell] = run.cpu_accumulated_time / run.iterations;
      if (median) from_median_.insert(cell);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintTable() const {
    std::printf("\nratio ours/GMP (CPU time per call; below 1 means ours is faster)\n%-22s",
                "width (bytes)");
    for (std::int32_t w : widths_) std::printf("%10d", w);
    std::printf("\n");
    for (const char* routine : kRoutines) {
      std::printf("%-22s", routine);
      for (std::int32_t w : widths_) {
        auto o = seconds_.find(name(routine, "ours", w));
        auto g = seconds_.find(name(routine, "gmp", w));
        if (o == seconds_.end() || g == seconds_.end() || g->second <= 0) {
          std::printf("%10s", "-");
        } else {
          std::printf("%10.2f", o->second / g->second);
        }
      }
      std::printf("\n");
    }
    std::printf("\nseconds per call, ours / GMP\n");
    for (const char* routine : kRoutines) {
      for (std::int32_t w : widths_) {
        auto o = seconds_.find(name(routine, "ours", w));
        auto g = seconds_.find(name(routine, "gmp", w));
        if (o == seconds_.end() || g == seconds_.end()) continue;
        std::printf("%-22s %9d  %.3e / %.3e\n", routine, w, o->second, g->second);
      }
    }
  }

  static std::string name(const std::string& routine, const char* side, std::int32_t w) {
    return routine + "/" + side + "/" + std::to_string(w);
  }

 private:
  std::vector<std::int32_t> widths_;
  std::map<std::string, double> seconds_;
  std::set<std::string> from_median_;
};

// The multiplication algorithms one by one at limb sizes, beside mpn_mul_n,
// to place the thresholds in tuning.h (--benchmark_filter=algo).
void register_algorithms() {
  using namespace limb::detail;
  const TransformPath best = best_transform_path();
  for (std::size_t n :
       {8, 16, 24, 32, 48, 64, 96, 128, 256, 512, 1024, 1500, 2048, 3000, 4096, 8192}) {
    auto run = [n, best](benchmark::State& st, int algo) {
      auto a = to_limbs(random_bytes(8 * n, 1)), b = to_limbs(random_bytes(8 * n, 2));
      std::vector<limb::limb_t> r(2 * n),
          work(std::max(ntt_mul_path_work_size(best, 2 * n, n, n) + 8 * n + 64,
                        toom3_mul_n_work_size(n)));
      const limb::Scratch scratch(work.data(), work.size(), best);
      for (auto _ : st) {
        switch (algo) {
          case 0:
            mpn_mul_n(r.data(), a.data(), b.data(), static_cast<mp_size_t>(n));
            break;
          case 1:
            mul_basecase(r.data(), a.data(), n, b.data(), n);
            break;
          case 2:
            karatsuba_mul_n(r.data(), a.data(), b.data(), n, scratch);
            break;
          case 3:
            ntt_mul(r.data(), 2 * n, a.data(), n, b.data(), n, scratch);
            break;
          case 4:
            mullo_basecase(r.data(), a.data(), n, b.data(), n, n);
            break;
          case 5:
            limb::mullo(r.data(), a.data(), n, b.data(), n, n, scratch);
            break;
          case 6:
            ntt_mul(r.data(), n, a.data(), n, b.data(), n, scratch);
            break;
          case 7:
            toom3_mul_n(r.data(), a.data(), b.data(), n, scratch);
            break;
        }
        benchmark::ClobberMemory();
      }
    };
    const char* names[] = {"gmp_mul_n",      "basecase", "karatsuba", "ntt",
                           "mullo_basecase", "mullo",    "ntt_lo",    "toom3"};
    for (int algo = 0; algo < 8; ++algo) {
      if ((algo == 1 || algo == 4) && n > 512) continue;
      if ((algo == 3 || algo == 6) && n < 256) continue;
      if (algo == 7 && n < 128) continue;
      benchmark::RegisterBenchmark(("algo/" + std::to_string(n) + "/" + names[algo]).c_str(),
                                   [run, algo](benchmark::State& st) { run(st, algo); })
          ->Unit(benchmark::kMicrosecond);
    }
  }
}

// Each transform path by name beside mpn_mul_n, full products of n-limb
// operands, whatever ntt_mul would choose (--benchmark_filter=path): the
// paths against each other and GMP at 10^4 to 10^7 bytes, and below, with
// Toom-3 and the parts of Mulders' short product (a Toom-3 product of 0.7 n
// limbs and two short ones of 0.3 n, under the transform threshold), to
// place each path's thresholds.
void register_paths() {
  using namespace limb::detail;
  const std::pair<TransformPath, const char*> paths[] = {{TransformPath::scalar, "scalar"},
                                                         {TransformPath::avx2, "avx2"},
                                                         {TransformPath::ifma, "ifma"}};
  for (std::size_t n : {256, 320, 384, 448, 512, 576, 640, 704, 768, 896, 1024, 1250, 1536, 2048,
                        12500, 125000, 1250000}) {
    const auto a = to_limbs(random_bytes(8 * n, 1)), b = to_limbs(random_bytes(8 * n, 2));
    const std::string at = "path/" + std::to_string(n) + "/";
    benchmark::RegisterBenchmark((at + "gmp_mul_n").c_str(), [a, b, n](benchmark::State& st) {
      std::vector<mp_limb_t> r(2 * n);
      for (auto _ : st) {
        mpn_mul_n(r.data(), a.data(), b.data(), static_cast<mp_size_t>(n));
        benchmark::ClobberMemory();
      }
    })->Unit(benchmark::kMicrosecond);
    for (auto [path, name] : paths) {
      if (!transform_path_available(path)) continue;
      for (const bool low : {false, true}) {
        const std::size_t rn = low ? n : 2 * n;
        benchmark::RegisterBenchmark(
            (at + "ntt_" + name + (low ? "_lo" : "")).c_str(),
            [a, b, n, rn, path = path](benchmark::State& st) {
              std::vector<limb::limb_t> r(rn), work(ntt_mul_path_work_size(path, rn, n, n));
              const limb::Scratch scratch(work.data(), work.size(), path);
              for (auto _ : st) {
                ntt_mul_path(path, r.data(), rn, a.data(), n, b.data(), n, scratch);
                benchmark::ClobberMemory();
              }
            })
            ->Unit(benchmark::kMicrosecond);
      }
    }
    if (n > 4096) continue;
    const std::size_t k = n * 7 / 10, l = n - k;
    benchmark::RegisterBenchmark((at + "toom3").c_str(), [a, b, n](benchmark::State& st) {
      std::vector<limb::limb_t> r(2 * n), work(toom3_mul_n_work_size(n));
      const limb::Scratch scratch(work.data(), work.size(), best_transform_path());
      for (auto _ : st) {
        toom3_mul_n(r.data(), a.data(), b.data(), n, scratch);
        benchmark::ClobberMemory();
      }
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((at + "mulders_parts").c_str(), [a, b, k,
                                                                  l](benchmark::State& st) {
      std::vector<limb::limb_t> r(2 * k),
          work(std::max(toom3_mul_n_work_size(k),
                        limb::mullo_work_size(l, l, l, best_transform_path())));
      const limb::Scratch scratch(work.data(), work.size(), best_transform_path());
      for (auto _ : st) {
        toom3_mul_n(r.data(), a.data(), b.data(), k, scratch);
        limb::mullo(r.data(), a.data() + k, l, b.data(), l, l, scratch);
        limb::mullo(r.data(), a.data(), l, b.data() + k, l, l, scratch);
        benchmark::ClobberMemory();
      }
    })->Unit(benchmark::kMicrosecond);
  }
}

// limb::mul beside mpn_mul on random operands of an and bn limbs, as
// `group`/AxB/mul and `group`/AxB/gmp_mul.
void register_mul_pair(const char* group, std::size_t an, std::size_t bn,
                       benchmark::TimeUnit unit) {
  const auto a = to_limbs(random_bytes(8 * an, 1)), b = to_limbs(random_bytes(8 * bn, 2));
  const std::string at =
      std::string(group) + "/" + std::to_string(an) + "x" + std::to_string(bn) + "/";
  benchmark::RegisterBenchmark((at + "gmp_mul").c_str(), [a, b, an, bn](benchmark::State& st) {
    std::vector<mp_limb_t> r(an + bn);
    for (auto _ : st) {
      mpn_mul(r.data(), a.data(), static_cast<mp_size_t>(an), b.data(), static_cast<mp_size_t>(bn));
      benchmark::ClobberMemory();
    }
  })->Unit(unit);
  benchmark::RegisterBenchmark((at + "mul").c_str(), [a, b, an, bn](benchmark::State& st) {
    const auto best = limb::detail::best_transform_path();
    std::vector<limb::limb_t> r(an + bn), work(limb::mul_work_size(an, bn, best));
    const limb::Scratch scratch(work.data(), work.size(), best);
    for (auto _ : st) {
      limb::mul(r.data(), a.data(), an, b.data(), bn, scratch);
      benchmark::ClobberMemory();
    }
  })->Unit(unit);
}

// limb::mul beside mpn_mul at the shapes the conversions and divisions
// make below the transforms (--benchmark_filter=shape): balanced, b half
// as long as a (and 2.3 times: Toom-4x2's range), and the joins' 1.45 to
// 1 of a block and a power of ten without its zero limbs.
void register_shapes() {
  const std::pair<std::size_t, std::size_t> shapes[] = {
      {10, 10},    {50, 50},     {200, 100}, {400, 200}, {64, 64},   {96, 96},
      {100, 100},  {150, 150},   {200, 200}, {256, 256}, {300, 300}, {500, 500},
      {700, 700},  {1000, 1000}, {150, 75},  {300, 150}, {500, 250}, {700, 350},
      {1000, 500}, {128, 88},    {256, 177}, {512, 354}, {350, 150}};
  for (auto [an, bn] : shapes) register_mul_pair("shape", an, bn, benchmark::kMicrosecond);
}

// limb::mul beside mpn_mul at the schoolbook sizes the joins of short
// decimal runs and the small divisions make, and Karatsuba's leaves (every
// remainder of four: the row kernels' blocks) (--benchmark_filter=rows), and
// squares (a times the same buffer) beside mpn_sqr from 10 limbs up to the
// transforms (--benchmark_filter=square).
void register_rows_and_squares() {
  const std::pair<std::size_t, std::size_t> rows[] = {
      {2, 2},   {3, 3},   {4, 4},   {6, 6},   {8, 8},  {12, 12}, {16, 16}, {19, 19},
      {20, 20}, {23, 23}, {24, 24}, {27, 27}, {16, 5}, {45, 17}, {40, 12}, {64, 9}};
  for (auto [an, bn] : rows) register_mul_pair("rows", an, bn, benchmark::kNanosecond);
  for (std::size_t n : {10, 20, 27, 50, 100, 150, 300, 700, 1200}) {
    const auto a = to_limbs(random_bytes(8 * n, 3));
    const std::string at = "square/" + std::to_string(n) + "/";
    benchmark::RegisterBenchmark((at + "gmp_sqr").c_str(), [a, n](benchmark::State& st) {
      std::vector<mp_limb_t> r(2 * n);
      for (auto _ : st) {
        mpn_sqr(r.data(), a.data(), static_cast<mp_size_t>(n));
        benchmark::ClobberMemory();
      }
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((at + "mul").c_str(), [a, n](benchmark::State& st) {
      const auto best = limb::detail::best_transform_path();
      std::vector<limb::limb_t> r(2 * n), work(limb::mul_work_size(n, n, best));
      const limb::Scratch scratch(work.data(), work.size(), best);
      for (auto _ : st) {
        limb::mul(r.data(), a.data(), n, a.data(), n, scratch);
        benchmark::ClobberMemory();
      }
    })->Unit(benchmark::kMicrosecond);
  }
}

// The widths of --widths=W1,W2,... (the first argument, if given),
// removed from argv; the default row otherwise.
std::vector<std::int32_t> take_widths(int& argc, char** argv) {
  const std::string flag = "--widths=";
  if (argc < 2 || std::strncmp(argv[1], flag.c_str(), flag.size()) != 0) return kDefaultWidths;
  std::vector<std::int32_t> widths;
  for (const char* p = argv[1] + flag.size(); *p;) {
    char* end;
    const long w = std::strtol(p, &end, 10);
    if (end == p || w < 1 || w > 214748354) break;
    widths.push_back(static_cast<std::int32_t>(w));
    p = *end == ',' ? end + 1 : end;
  }
  for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
  --argc;
  return widths.empty() ? kDefaultWidths : widths;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::int32_t> widths = take_widths(argc, argv);
  register_algorithms();
  register_paths();
  register_shapes();
  register_rows_and_squares();
  for (const char* routine : kRoutines) {
    for (std::int32_t w : widths) {
      const std::string r = routine;
      for (const char* side : {"ours", "gmp"}) {
        const bool is_ours = side[0] == 'o';
        auto* b = benchmark::RegisterBenchmark(
            TableReporter::name(r, side, w).c_str(),
            [r, w, is_ours](benchmark::State& st) { is_ours ? ours(st, r, w) : gmp(st, r, w); });
        b->Unit(benchmark::kMicrosecond);
        if (w >= 1000000) b->MinTime(0.05);  // one or a few calls at the largest widths
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter(widths);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
