// The probe phase for 200 answering hosts on loopback, half of them servers on port 80, the
// other half refusing both ports: its length against the cost of the same probes one by one,
// shared by the workers.
//
//   bench_probe_phase [THINK_MS]
//
// Each server takes THINK_MS (default 10) before it answers, as a server on a LAN does; on bare
// loopback a probe costs some 40 microseconds of CPU, so the figure would measure the two cores
// shared by five workers rather than how the workers overlap their waits. 0 gives that figure.

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HttpTestServer.h"
#include "NodeStatusResponders.h"
#include "ProbeServer.h"
#include "SearchRig.h"

namespace {

constexpr int kHosts = 200;
constexpr int kSamples = 50;

std::string Address(int host) {
  return "127.0.0." + std::to_string(host);
}

// Mean seconds of probing one host's version file the way a worker does.
double MeanHostCost(const std::string& address) {
  FindServer(address);  // warm-up, not counted
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kSamples; ++i) FindServer(address);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kSamples;
}

}  // namespace

int main(int argc, char** argv) {
  const std::chrono::milliseconds thinkTime(argc > 1 ? std::atoi(argv[1]) : 10);
  if (!EnterBenchNamespace("probe-phase")) return 1;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CNodeStatusResponders responders;
  std::vector<std::unique_ptr<CHttpTestServer>> servers;
  std::map<std::string, int> waits;
  for (int host = 1; host <= kHosts; ++host) {
    if (!responders.Add(Address(host), CNodeStatusResponders::EAnswer::kNodeStatus)) return 1;
    waits[Address(host)] = 10000;  // ended at once by the answer
    if (host % 2 == 0) {
      servers.push_back(std::make_unique<CHttpTestServer>());
      servers.back()->ServeStatus("/tarvolo/version.txt", 200, "1.0.0.1", thinkTime);
      if (!servers.back()->Start(Address(host), 80)) return 1;
    }
  }
  if (!responders.Start()) return 1;

  const double serverCost = MeanHostCost(Address(2));
  const double otherCost = MeanHostCost(Address(1));
  const double serial = kHosts / 2 * serverCost + kHosts / 2 * otherCost;
  const double expected = serial / PROBE_WORKER_COUNT;
  std::printf("servers think %lld ms before answering\n",
              static_cast<long long>(thinkTime.count()));
  std::printf("one server host %.3f ms (1 probe), one other host %.3f ms (2 refused probes)\n",
              serverCost * 1000.0, otherCost * 1000.0);
  std::printf("one probe's cost x hosts / %d = %.4f s\n", PROBE_WORKER_COUNT,
              serverCost * kHosts / PROBE_WORKER_COUNT);
  std::printf("these 200 hosts one by one / %d = %.4f s\n", PROBE_WORKER_COUNT, expected);

  {
    CSearchRig rig;
    if (!rig.Ready()) return 1;
    rig.Window().SetWaits(1, waits);
    for (int run = 1; run <= 3; ++run) {
      double seconds = 0;
      if (!rig.Search(seconds)) return 1;
      // The probes run while the sweep goes on: the whole search is the probing's own length.
      const double sweepEnd = rig.LoggedAt("127.0.0.254");
      std::printf(
          "run %d: whole search %.4f s (sweep %.4f s, last server listed at %.4f s), "
          "%.3f ms per host per worker, %.2f x the one-by-one share, %.2f x one probe's cost x "
          "hosts / %d; found %zu\n",
          run, seconds, sweepEnd, rig.LastServerFoundAt(),
          seconds * PROBE_WORKER_COUNT / kHosts * 1000.0, seconds / expected,
          seconds / (serverCost * kHosts / PROBE_WORKER_COUNT), PROBE_WORKER_COUNT,
          rig.Window().Found().size() / run);
    }
  }
  curl_global_cleanup();
  return 0;
}
