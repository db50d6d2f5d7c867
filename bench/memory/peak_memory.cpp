// Peak extra memory of the number routines: for each routine and width, a
// child process makes the operands (every page touched), makes one call and
// reports the most anonymous memory (heap, stack and mapped blocks) that was
// resident at once during it, less what was resident before: what the call
// itself added, in bytes and as a multiple of the width and of its operands
// (the input buffers it is given: a and b for num_mul, dividend and divisor
// for num_divmod, the value for num_to_decimal, the number it writes for
// num_from_decimal; the digit text and the output buffers are the caller's
// and not counted).
// The peak is exact: resident memory grows only as pages are touched and
// shrinks only when blocks are given back, so its maximum is reached just
// before some free() or at the end of the call, and that is where it is
// read, from /proc/self/smaps_rollup, which counts the page tables
// themselves. (VmHWM in /proc/self/status is not used: it comes from
// counters the kernel batches per CPU, off by up to a few hundred KB, which
// is two or three widths at 10^5 bytes; and it counts the code pages a
// call faults in.)
// Beside it, the high-water mark of the heap blocks the call held at once,
// counted by the allocation calls themselves: what the scratch sizes
// reserve, of which a large block's untouched pages cost nothing resident.
// Huge pages: the allocator offers the whole 2 MiB pages of blocks from
// 16 MiB for huge pages, and a huge page is resident whole once any byte
// of it is touched, so there the figure can exceed what a call touches
// by up to 2 MiB, more or less as the block happens to lie against the
// 2 MiB boundaries: under a width from 2 * 10^6 bytes, but it moves the
// figures from run to run and from build to build. With
// --no-huge-pages each child turns huge pages off for itself
// (PR_SET_THP_DISABLE) before its call, and the figure is the memory the
// call touches, in 4 KiB pages.
// Usage: peak_memory [--no-huge-pages] [routine ...] -- [width ...]
// (defaults: all routines and widths)
#include <fcntl.h>
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "number/num.h"

// The heap's live bytes and their high-water mark, kept by glibc's
// allocation calls, interposed here (one thread).
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}
namespace {
long long heap_live = 0, heap_high = 0;

// The process's resident anonymous memory, in bytes, read with plain system
// calls: it is read from inside free(), where stdio may not allocate.
long long anonymous_bytes() {
  static char buf[4096];
  const int fd = open("/proc/self/smaps_rollup", O_RDONLY);
  if (fd < 0) return -1;
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return -1;
  buf[n] = 0;
  const char* at = std::strstr(buf, "\nAnonymous:");
  return at ? std::atoll(at + 11) * 1024 : -1;
}

// While a measured call runs, the highest resident figure seen so far.
bool sampling = false;
long long anon_high = 0;
void sample() {
  if (!sampling) return;
  const long long now = anonymous_bytes();
  if (now > anon_high) anon_high = now;
}

void* counted(void* p) {
  if (p) {
    heap_live += static_cast<long long>(malloc_usable_size(p));
    if (heap_live > heap_high) heap_high = heap_live;
  }
  return p;
}
void uncounted(void* p) {
  if (p) {
    sample();  // before the block is given back: the peak is now or never
    heap_live -= static_cast<long long>(malloc_usable_size(p));
  }
}
}  // namespace
extern "C" {
void* malloc(std::size_t n) { return counted(__libc_malloc(n)); }
void* calloc(std::size_t n, std::size_t s) { return counted(__libc_calloc(n, s)); }
void* realloc(void* p, std::size_t n) {
  uncounted(p);
  return counted(__libc_realloc(p, n));
}
void free(void* p) {
  uncounted(p);
  __libc_free(p);
}
}

namespace {

std::vector<std::uint8_t> random_bytes(std::size_t n, std::size_t significant, unsigned seed) {
  std::vector<std::uint8_t> x(n, 0);
  std::mt19937_64 rng(seed);
  for (std::size_t i = 0; i < significant; ++i) x[i] = static_cast<std::uint8_t>(rng());
  x[significant - 1] |= 0x80;
  return x;
}

struct Result {
  long long extra;
  long long heap;   // the heap's high-water mark during the call
  double operands;  // bytes of the inputs
};

// Runs in the child: operands ready, then one call between two readings.
Result measure(const std::string& routine, std::int32_t width) {
  const std::size_t w = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> a, b, out;
  std::string text, digits;
  double operands = 0;
  if (routine == "num_mul") {
    a = random_bytes(w, w, 1);
    b = random_bytes(w, w, 2);
    out.assign(w, 1);
    operands = 2.0 * w;
  } else if (routine == "num_divmod") {
    a = random_bytes(w, w, 1);
    b = random_bytes(w, (w + 1) / 2, 2);  // a quotient and a remainder of half the width
    out.assign(w, 1);
    operands = 2.0 * w;
  } else if (routine == "num_to_decimal") {
    a = random_bytes(w, w, 1);
    text.assign(num_decimal_capacity(width), 'x');
    operands = w;
  } else if (routine == "num_from_decimal") {
    const auto len = static_cast<std::size_t>(std::floor(8.0 * w * std::log10(2.0)));
    std::mt19937_64 rng(3);
    digits.assign(len ? len : 1, '0');
    for (auto& c : digits) c = static_cast<char>('0' + rng() % 10);
    digits[0] = '7';
    a.assign(w, 1);
    operands = w;
  } else {
    std::fprintf(stderr, "unknown routine %s\n", routine.c_str());
    std::exit(2);
  }
  const long long before = anonymous_bytes();
  anon_high = before;
  heap_high = heap_live;
  const long long heap_before = heap_live;
  sampling = true;
  if (routine == "num_mul") {
    num_mul(a.data(), b.data(), out.data(), width);
  } else if (routine == "num_divmod") {
    num_divmod(a.data(), b.data(), out.data(), width);
  } else if (routine == "num_to_decimal") {
    if (num_to_decimal(a.data(), width, text.data()) == 0) std::abort();
  } else {
    if (num_from_decimal(digits.c_str(), a.data(), width) == digits.c_str()) std::abort();
  }
  sample();
  sampling = false;
  const long long heap = heap_high - heap_before;
  return {anon_high - before, heap, operands};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> routines;
  std::vector<std::int32_t> widths;
  bool after = false, huge_pages = true;
  for (int i = 1; i < argc; ++i) {
    if (!after && std::strcmp(argv[i], "--no-huge-pages") == 0) {
      huge_pages = false;
    } else if (std::strcmp(argv[i], "--") == 0) {
      after = true;
    } else if (after) {
      widths.push_back(static_cast<std::int32_t>(std::atol(argv[i])));
    } else {
      routines.push_back(argv[i]);
    }
  }
  if (routines.empty()) routines = {"num_mul", "num_divmod", "num_to_decimal", "num_from_decimal"};
  if (widths.empty()) widths = {100000, 1000000, 10000000};
  std::printf("%-17s %10s %14s %9s %11s %12s\n", "routine", "width", "extra bytes", "x width",
              "x operands", "heap x oper.");
  for (const auto& routine : routines) {
    for (std::int32_t width : widths) {
      int fds[2];
      if (pipe(fds) != 0) return 1;
      const pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        if (!huge_pages && prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) _exit(1);
        const Result r = measure(routine, width);
        if (write(fds[1], &r, sizeof r) != sizeof r) _exit(1);
        _exit(0);
      }
      close(fds[1]);
      Result r{};
      const bool got = read(fds[0], &r, sizeof r) == sizeof r;
      close(fds[0]);
      int status = 0;
      waitpid(pid, &status, 0);
      if (!got) {
        std::printf("%-17s %10d   (failed)\n", routine.c_str(), width);
        continue;
      }
      std::printf("%-17s %10d %14lld %9.2f %11.2f %12.2f\n", routine.c_str(), width, r.extra,
                  static_cast<double>(r.extra) / width, static_cast<double>(r.extra) / r.operands,
                  static_cast<double>(r.heap) / r.operands);
      std::fflush(stdout);
    }
  }
  return 0;
}
