#pragma once
// A broken invariant in a fuzz target: say which one and abort, so libFuzzer keeps the input
// as a crash and the corpus replay fails.

#include <cstdio>
#include <cstdlib>

namespace gs::fuzz {

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

}  // namespace gs::fuzz
