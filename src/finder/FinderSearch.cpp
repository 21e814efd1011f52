#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ConfigStore.h"
#include "FinderLoop.h"
#include "FinderOutput.h"
#include "FinderRuns.h"
#include "FinderSearchState.h"
#include "FinderSearchWindow.h"
#include "LocalNetworks.h"
#include "Search.h"
#include "UdpSocket.h"

namespace {

// The process's settings store, which the search's completion saves through, exists only for a
// search whose result is to be saved: without it the completion writes nothing. It reads nothing:
// the completion replaces the list unread.
class CSavedResult {
 public:
  explicit CSavedResult(bool save) {
    if (!save) return;
    m_store = std::make_unique<ConfigStore>();
    g_pConfig = m_store.get();
  }
  ~CSavedResult() {
    if (m_store) g_pConfig = nullptr;
  }
  CSavedResult(const CSavedResult&) = delete;
  CSavedResult& operator=(const CSavedResult&) = delete;

 private:
  std::unique_ptr<ConfigStore> m_store;
};

std::string PortInUseText() {
  return "UDP port " + std::to_string(kSearchLocalPort) +
         " is in use, most likely by the trevask window: close it and search again, or list "
         "the remembered servers with --remembered";
}

// The machine's networks without loopback, which the window sweeps on a machine without any
// other: a terminal has no use for finding servers on this machine alone.
std::vector<std::uint32_t> LocalAddressesBeyondLoopback() {
  std::vector<std::uint32_t> addresses = GetLocalIpv4Addresses();
  std::erase_if(addresses, [](std::uint32_t address) { return (address >> 24) == 127; });
  return addresses;
}

// Runs the main thread's side of a started search until it ends, a stop is requested or the
// output has failed.
void FollowSearch(CFinderLoop& loop, CUDP& udp, CFinderSearchWindow& window,
                  CFinderSearchState& state, CFinderOutput& output) {
  while (!state.Ended() && !loop.StopRequested() && !output.Failed()) {
    if (loop.Wait(udp.Descriptor(), kFinderTick)) udp.OnReceive();
    window.RunQueuedCalls();
    if (!state.Ended()) output.ShowProgress(state.ProgressText());
  }
}

}  // namespace

SFinderOutcome RunSearch(const SFinderOptions& options, CFinderLoop& loop, CFinderOutput& output) {
  SFinderOutcome outcome;
  CUDP udp;
  if (!udp.Create(kSearchLocalPort)) {
    output.PrintError(PortInUseText());
    outcome.bFailed = true;
    return outcome;
  }
  CQuietLocalNetworksView quiet;
  std::vector<std::string> prefixes = CollectLocalNetworks(LocalAddressesBeyondLoopback(), quiet);
  if (prefixes.empty()) {
    output.PrintError("no local IPv4 network to search");
    outcome.bFailed = true;
    return outcome;
  }

  const CSavedResult saved(options.bSave);
  CFinderSearchState state(output, options.bJson);
  CFinderSearchWindow window(state, loop, options.waitMilliseconds);
  {
    CSearch search(window, udp);
    search.SetPrefixes(std::move(prefixes));
    search.OnStartSearch();
    FollowSearch(loop, udp, window, state, output);
    // As closing the window does: stop, abort the probes, release every waiting thread, join.
    search.Shutdown();
  }
  output.ClearProgress();
  outcome.output = output.Failure();
  outcome.stopSignal = state.Ended() ? 0 : loop.StopSignal();
  outcome.bFailed = state.Ended() && !state.Finished();
  if (outcome.bFailed) output.PrintError("the search could not start");
  outcome.serversPrinted = state.Found().size();
  return outcome;
}
