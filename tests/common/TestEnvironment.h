#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// True when the tests run in CI, where a test that cannot run must fail rather than skip.
inline bool RunningInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// Skips the current test because something it needs is missing; fails instead under CI.
#define TREVASK_SKIP_UNLESS(condition, reason)                 \
  do {                                                         \
    if (!(condition)) {                                        \
      if (RunningInCi()) FAIL() << "cannot run: " << (reason); \
      GTEST_SKIP() << (reason);                                \
    }                                                          \
  } while (0)
