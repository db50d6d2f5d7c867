// What the routines under test write to standard output, caught in memory
// rather than sent to the fuzzer's own output.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Runs f() with standard output going to memory; returns what it wrote.
template <class F>
std::string captured_stdout(F&& f) {
  char* text = nullptr;
  std::size_t length = 0;
  FILE* captured = open_memstream(&text, &length);
  if (captured == nullptr) std::abort();
  FILE* const saved = stdout;
  stdout = captured;
  f();
  stdout = saved;
  std::fclose(captured);
  std::string out(text, length);
  std::free(text);
  return out;
}
