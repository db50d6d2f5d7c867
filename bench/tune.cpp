// Re-measures the crossovers of src/number/tuning.h on the machine at hand
// and prints, for each, the value in force beside the one these runs would
// choose: each pair of methods is timed at a few sizes on both sides of the
// crossing (the least of several batches, the two methods alternating),
// and the choice is the least size from which the second method wins at
// every size measured. Coarse by design: a value well away from the one in
// force is worth a closer look with bench/bench.cpp (scripts/bench.sh).
// The cut points placed by memory (bench/memory) are not timed here.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "number/div_dc.h"
#include "number/div_newton.h"
#include "number/divide.h"
#include "number/limbs.h"
#include "number/mul.h"
#include "number/mul_internal.h"
#include "number/ntt.h"
#include "number/tuning.h"

namespace {

using limb::limb_t;
using limb::TransformPath;
using Limbs = std::vector<limb_t>;

Limbs random_limbs(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  Limbs x(n);
  for (auto& v : x) v = rng();
  x[n - 1] |= limb_t{1} << 63;
  return x;
}

double seconds_of(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The time of one call of a and of b: the least of eleven batches each,
// a and b alternating so that both meet the same load. On a shared
// machine other work only ever adds time, so the least batch is the
// nearest to the method's own cost.
std::pair<double, double> time_pair(const std::function<void()>& a,
                                    const std::function<void()>& b) {
  int reps = 1;
  while (seconds_of([&] {
           for (int i = 0; i < reps; ++i) a();
         }) < 0.002 &&
         reps < (1 << 20)) {
    reps *= 2;
  }
  double ta = 1e300, tb = 1e300;
  for (int batch = 0; batch < 11; ++batch) {
    ta = std::min(ta, seconds_of([&] {
                        for (int i = 0; i < reps; ++i) a();
                      }) / reps);
    tb = std::min(tb, seconds_of([&] {
                        for (int i = 0; i < reps; ++i) b();
                      }) / reps);
  }
  return {ta, tb};
}

// One crossover: below it `first` is the method, from it `second`.
struct Crossover {
  std::string name;
  std::size_t in_force;
  std::vector<std::size_t> sizes;
  // Sets up both methods for size n; each closure is called many times.
  std::function<std::pair<std::function<void()>, std::function<void()>>(std::size_t)> methods;
};

void measure(const Crossover& c) {
  std::string detail;
  std::size_t choice = 0;  // 0: the second method never won at the largest size
  bool wins_to_the_end = false;
  for (std::size_t n : c.sizes) {
    auto [first, second] = c.methods(n);
    const auto [t1, t2] = time_pair(first, second);
    const double ratio = t2 / t1;
    char buf[48];
    std::snprintf(buf, sizeof buf, " %zu:%.2f", n, ratio);
    detail += buf;
    if (ratio < 1.0) {
      if (!wins_to_the_end) choice = n;
      wins_to_the_end = true;
    } else {
      wins_to_the_end = false;
    }
  }
  char chosen[32];
  if (wins_to_the_end) {
    std::snprintf(chosen, sizeof chosen, "%zu", choice);
  } else {
    std::snprintf(chosen, sizeof chosen, "> %zu", c.sizes.back());
  }
  std::printf("%-34s %9zu %9s  %s\n", c.name.c_str(), c.in_force, chosen, detail.c_str());
  std::fflush(stdout);
}

const char* path_name(TransformPath p) {
  return p == TransformPath::ifma ? "ifma" : p == TransformPath::avx2 ? "avx2" : "scalar";
}

// Scratch of `limbs` for path, kept alive by the closures that use it.
std::shared_ptr<Limbs> block(std::size_t limbs) { return std::make_shared<Limbs>(limbs + 1); }

}  // namespace

int main() {
  using namespace limb::detail;
  const TransformPath best = best_transform_path();
  std::vector<Crossover> table;

  // Products: each method called directly at the same size.
  auto product_pair = [best](auto first, auto second) {
    return [=](std::size_t n) {
      auto a = std::make_shared<Limbs>(random_limbs(n, 1));
      auto b = std::make_shared<Limbs>(random_limbs(n, 2));
      auto r = std::make_shared<Limbs>(2 * n);
      auto w = block(std::max(
          {karatsuba_mul_n_work_size(n), toom3_mul_n_work_size(n), toom4_mul_n_work_size(n)}));
      auto run = [=](auto method) {
        return std::function<void()>([=] {
          method(r->data(), a->data(), b->data(), n, limb::Scratch(w->data(), w->size(), best));
        });
      };
      return std::make_pair(run(first), run(second));
    };
  };
  const auto basecase = [](limb_t* r, const limb_t* a, const limb_t* b, std::size_t n,
                           limb::Scratch) { mul_basecase(r, a, n, b, n); };
  const auto square_rows = [](limb_t* r, const limb_t* a, const limb_t*, std::size_t n,
                              limb::Scratch) { sqr_basecase(r, a, n); };
  const auto karatsuba = [](limb_t* r, const limb_t* a, const limb_t* b, std::size_t n,
                            limb::Scratch w) { karatsuba_mul_n(r, a, b, n, w); };
  const auto karatsuba_square = [](limb_t* r, const limb_t* a, const limb_t*, std::size_t n,
                                   limb::Scratch w) { karatsuba_sqr_n(r, a, n, w); };
  const auto toom3 = [](limb_t* r, const limb_t* a, const limb_t* b, std::size_t n,
                        limb::Scratch w) { toom3_mul_n(r, a, b, n, w); };
  const auto toom4 = [](limb_t* r, const limb_t* a, const limb_t* b, std::size_t n,
                        limb::Scratch w) { toom4_mul_n(r, a, b, n, w); };
  table.push_back({"kKaratsubaThreshold (rows|Karatsuba)",
                   kKaratsubaThreshold,
                   {16, 20, 24, 28, 32, 40, 48},
                   product_pair(basecase, karatsuba)});
  table.push_back({"kSqrKaratsubaThreshold (squares)",
                   kSqrKaratsubaThreshold,
                   {24, 32, 40, 48, 56, 64},
                   product_pair(square_rows, karatsuba_square)});
  table.push_back({"kToom3Threshold (Karatsuba|Toom-3)",
                   kToom3Threshold,
                   {100, 120, 140, 160, 180, 200, 240},
                   product_pair(karatsuba, toom3)});
  table.push_back({"kToom4Threshold (Toom-3|Toom-4)",
                   kToom4Threshold,
                   {160, 190, 220, 250, 300, 400},
                   product_pair(toom3, toom4)});

  for (TransformPath path : {TransformPath::scalar, TransformPath::avx2, TransformPath::ifma}) {
    if (!transform_path_available(path)) continue;
    const std::string on = std::string(" (") + path_name(path) + ")";
    std::vector<std::size_t> sizes = path == TransformPath::scalar
                                         ? std::vector<std::size_t>{800, 1200, 1600, 2000, 2800}
                                         : std::vector<std::size_t>{256, 320, 400, 500, 640, 800};
    // Balanced products: Toom-4 (what mul takes below the transforms)
    // against the path's transforms.
    table.push_back(
        {"ntt_threshold" + on, limb::ntt_threshold(path), sizes, [path](std::size_t n) {
           auto a = std::make_shared<Limbs>(random_limbs(n, 1));
           auto b = std::make_shared<Limbs>(random_limbs(n, 2));
           auto r = std::make_shared<Limbs>(2 * n);
           auto w =
               block(std::max(toom4_mul_n_work_size(n), ntt_mul_path_work_size(path, 2 * n, n, n)));
           auto scratch = [=] { return limb::Scratch(w->data(), w->size(), path); };
           return std::make_pair(
               std::function<void()>(
                   [=] { toom4_mul_n(r->data(), a->data(), b->data(), n, scratch()); }),
               std::function<void()>([=] {
                 ntt_mul_path(path, r->data(), 2 * n, a->data(), n, b->data(), n, scratch());
               }));
         }});
    // Low halves: the parts of Mulders' split (a full product of 0.7 n
    // and two low ones of 0.3 n) against the transforms' low product.
    table.push_back(
        {"mullo_ntt_threshold" + on, limb::mullo_ntt_threshold(path), sizes, [path](std::size_t n) {
           auto a = std::make_shared<Limbs>(random_limbs(n, 1));
           auto b = std::make_shared<Limbs>(random_limbs(n, 2));
           auto r = std::make_shared<Limbs>(2 * n);
           const std::size_t k = n * 7 / 10, l = n - k;
           auto w = block(std::max({toom4_mul_n_work_size(k), limb::mullo_work_size(l, l, l, path),
                                    ntt_mul_path_work_size(path, n, n, n)}));
           auto scratch = [=] { return limb::Scratch(w->data(), w->size(), path); };
           return std::make_pair(
               std::function<void()>([=] {
                 toom4_mul_n(r->data(), a->data(), b->data(), k, scratch());
                 limb::mullo(r->data(), a->data() + k, l, b->data(), l, l, scratch());
                 limb::mullo(r->data(), a->data(), l, b->data() + k, l, l, scratch());
               }),
               std::function<void()>([=] {
                 ntt_mul_path(path, r->data(), n, a->data(), n, b->data(), n, scratch());
               }));
         }});
    // Division of 2n by n limbs: divide and conquer against a reciprocal
    // made for the one division.
    std::vector<std::size_t> divisors = path == TransformPath::scalar
                                            ? std::vector<std::size_t>{8000, 16000, 30000, 45000}
                                            : std::vector<std::size_t>{800, 1100, 1500, 2000, 2800};
    table.push_back(
        {"newton_limbs" + on, limb::newton_limbs(path), divisors, [path](std::size_t n) {
           auto a = std::make_shared<Limbs>(random_limbs(2 * n, 3));
           auto d = std::make_shared<Limbs>(random_limbs(n, 4));
           auto q = std::make_shared<Limbs>(n + 2), r = std::make_shared<Limbs>(n + 1);
           auto un = std::make_shared<Limbs>(2 * n + 1);
           auto store = std::make_shared<Limbs>(limb::prepared_divisor_size(n));
           auto w = block(std::max({limb::dc_div_qr_work_size(2 * n + 1, n, path),
                                    limb::prepare_divisor_work_size(n),
                                    limb::div_qr_prepared_work_size(2 * n, n, path)}));
           auto scratch = [=] { return limb::Scratch(w->data(), w->size(), path); };
           const limb_t v = limb::reciprocal((*d)[n - 1]);
           return std::make_pair(
               std::function<void()>([=] {
                 std::copy(a->begin(), a->end(), un->begin());
                 (*un)[2 * n] = 0;
                 limb::dc_div_qr(q->data(), un->data(), 2 * n + 1, d->data(), n, v, scratch());
               }),
               std::function<void()>([=] {
                 limb::PreparedDivisor pd;
                 limb::prepare_divisor(pd, store->data(), d->data(), n, scratch());
                 limb::div_qr_prepared(q->data(), r->data(), a->data(), 2 * n, pd, scratch());
               }));
         }});
  }

  std::printf("Crossovers of src/number/tuning.h on this machine (best path: %s)\n",
              path_name(best));
  std::printf("Each size n: the second method's time over the first's (below 1: it wins).\n\n");
  std::printf("%-34s %9s %9s  %s\n", "crossover", "in force", "measured", "n:ratio");
  for (const Crossover& c : table) measure(c);
  std::printf(
      "\nNot timed here: kToom32*/kToom42Threshold and kMulloKaratsubaThreshold (bench shape/ and\n"
      "algo/), kDivideConquerLimbs and the conversions' (bench num_divmod, num_to_decimal,\n"
      "num_from_decimal), and the cut points placed by bench/memory.\n");
  return 0;
}
