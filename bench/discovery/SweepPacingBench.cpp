// Sweep of a /24 where nobody answers, at the default wait of 20 ms per address: how close the
// whole search comes to 254 waits.

#include <cstdio>

#include "SearchRig.h"

int main() {
  if (!EnterBenchNamespace("sweep-pacing")) return 1;
  constexpr int kWaitMilliseconds = 20;
  constexpr int kRuns = 3;
  CSearchRig rig;
  if (!rig.Ready()) return 1;
  rig.Window().SetWaits(kWaitMilliseconds, {});
  const double ideal = 254 * kWaitMilliseconds / 1000.0;
  std::printf("silent /24, wait %d ms, ideal %.3f s\n", kWaitMilliseconds, ideal);
  for (int run = 1; run <= kRuns; ++run) {
    double seconds = 0;
    if (!rig.Search(seconds)) return 1;
    std::printf("run %d: %.3f s, wall / (254 x 20 ms) = %.4f\n", run, seconds, seconds / ideal);
  }
  return 0;
}
