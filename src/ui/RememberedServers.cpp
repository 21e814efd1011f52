/*
 * Finds out which stored server URLs still answer by probing them in parallel, then filters the
 * list once every thread has been joined.
 */
#include "RememberedServers.h"

#include <system_error>
#include <thread>

#include "ProbeServer.h"

namespace {
constexpr long kRememberedProbeSeconds = 2;
}

std::string ProbeRememberedServer(const std::string& url) {
  return ProbeServer(url, std::string(), kRememberedProbeSeconds);
}

std::vector<std::string> FindLiveServers(const std::vector<std::string>& urls,
                                         const ServerProbe& probe) {
  std::vector<std::string> answers(urls.size());
  std::vector<std::thread> probes;
  probes.reserve(urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i) {
    try {
      // i is captured by value because the loop moves on while the thread runs. Each probe writes
      // only its own element of the presized vector, so no lock is needed.
      probes.emplace_back([&, i] { answers[i] = probe(urls[i]); });
    } catch (const std::system_error&) {
      // Out of threads: this one is asked here, still alongside the others already running.
      answers[i] = probe(urls[i]);
    }
  }
  for (std::thread& thread : probes) thread.join();

  std::vector<std::string> live;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    if (!answers[i].empty()) live.push_back(urls[i]);
  }
  return live;
}
