#pragma once

#include <chrono>
#include <cstdlib>

// How long a test waits for an event before it takes the event as lost. Such a limit only guards
// against a hang and never measures anything, so it is written generous; a run on a machine
// slower or busier than any seen so far stretches every one of them at once with the environment
// variable TREVASK_TEST_PATIENCE, a whole factor from 1 to 100 (1 when unset or unreadable).
inline int HangGuardFactor() {
  const char* text = std::getenv("TREVASK_TEST_PATIENCE");
  if (text == nullptr) return 1;
  char* end = nullptr;
  const long factor = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && factor >= 1 && factor <= 100 ? static_cast<int>(factor) : 1;
}

inline std::chrono::milliseconds HangGuard(std::chrono::milliseconds limit) {
  return limit * HangGuardFactor();
}

// Generous bound for every wait of the search tests.
inline const std::chrono::milliseconds kSearchTestBound = HangGuard(std::chrono::seconds(60));
