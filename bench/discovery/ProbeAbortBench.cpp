// How fast probes end when the window closes: five probes at once, each either kept waiting by a
// web server that never answers or redirected to a host name while the name server never answers.
// Prints the time from the abort to the last probe's return, and the name queries sent.
//
//   bench_probe_abort      (root: it makes its own network and mount namespaces)

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HttpTestServer.h"
#include "PrivateNetwork.h"
#include "ProbeAbort.h"
#include "ProbeServer.h"
#include "SilentNameServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kProbes = 5;

double Seconds(Clock::duration span) {
  return std::chrono::duration<double>(span).count();
}

// Starts the five probes, throws the abort switch once every server has been asked (or after the
// probes have ended by themselves), and prints when they returned.
void Measure(const char* what, const std::vector<std::unique_ptr<CHttpTestServer>>& servers) {
  CProbeAbort abortSwitch;
  std::vector<Clock::time_point> returned(kProbes);
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> probes;
  for (int i = 0; i < kProbes; ++i) {
    probes.emplace_back([&, i] {
      ProbeServer(servers[i]->Url("/tarvolo/version.txt"), 2, &abortSwitch);
      returned[i] = Clock::now();
    });
  }
  for (const auto& server : servers) server->WaitForRequests(1);
  const Clock::time_point abort = Clock::now();
  abortSwitch.Abort();
  for (std::thread& probe : probes) probe.join();
  Clock::time_point last = start;
  for (const Clock::time_point at : returned) last = std::max(last, at);
  std::printf("%-44s requests answered or aborted after %.3f s; abort to last return %.4f s\n",
              what, Seconds(abort - start),
              Seconds(last > abort ? last - abort : Clock::duration()));
}

}  // namespace

int main() {
  if (!EnterOwnNetworkNamespace()) {
    std::printf("skipped: needs root for a private network namespace\n");
    return 0;
  }
  CSilentNameServer nameServer;
  // Before any thread: every thread started later sees the silent name server.
  if (!nameServer.Start() || !nameServer.UseOnThisThread()) {
    std::printf("skipped: cannot put a private resolv.conf in place (needs root)\n");
    return 0;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  {
    std::vector<std::unique_ptr<CHttpTestServer>> silent, named;
    for (int i = 0; i < kProbes; ++i) {
      silent.push_back(std::make_unique<CHttpTestServer>());
      silent.back()->ServeSilence("*");
      silent.back()->Start("127.0.0." + std::to_string(10 + i), 80);
      named.push_back(std::make_unique<CHttpTestServer>());
      named.back()->ServeRedirect("/tarvolo/version.txt", 302,
                                  "http://tarvolo-lab.test/tarvolo/version.txt");
      named.back()->Start("127.0.0." + std::to_string(20 + i), 80);
    }
    Measure("five probes on silent web servers:", silent);
    Measure("five probes redirected to a host name:", named);
    std::printf("name queries received by the silent name server: %d\n",
                nameServer.QueriesReceived());
  }
  curl_global_cleanup();
  return 0;
}
