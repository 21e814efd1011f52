// Sweep of a /24 where every address answers at once: what one address costs when no wait runs
// out (send, log line, wait read, answer received and queued).

#include <cstdio>
#include <string>

#include "NodeStatusResponders.h"
#include "SearchRig.h"

int main() {
  if (!EnterBenchNamespace("answering-sweep")) return 1;
  constexpr int kRuns = 3;
  CNodeStatusResponders responders;
  for (int host = 1; host <= 254; ++host) {
    if (!responders.Add("127.0.0." + std::to_string(host),
                        CNodeStatusResponders::EAnswer::kNodeStatus)) {
      return 1;
    }
  }
  if (!responders.Start()) return 1;
  CSearchRig rig;
  if (!rig.Ready()) return 1;
  rig.Window().SetWaits(20, {});
  std::printf("every address of the /24 answers; wait 20 ms\n");
  for (int run = 1; run <= kRuns; ++run) {
    double seconds = 0;
    if (!rig.Search(seconds)) return 1;
    // Each search queues every host only once, so later runs see the same traffic.
    const double sweep = rig.LoggedAt("127.0.0.254") - rig.LoggedAt("127.0.0.1");
    std::printf("run %d: %.3f ms per address (.1 to .254 in %.3f s; whole search %.3f s)\n", run,
                sweep * 1000.0 / 253, sweep, seconds);
  }
  return 0;
}
