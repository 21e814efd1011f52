#include "FinderSearch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConfigStore.h"
#include "FinderOutput.h"
#include "FinderPlatform.h"
#include "FinderRuns.h"
#include "LocalNetworks.h"
#include "NamedNetworks.h"
#include "Search.h"
#include "ServerLine.h"
#include "UdpSocket.h"

CFinderSearchState::CFinderSearchState(CFinderOutput& output, bool json)
    : m_output(output), m_bJson(json) {}

bool CFinderSearchState::ServerFound(const SFoundServer& server) {
  if (!m_output.PrintServer(ServerLine(server.url, m_bJson, server.versionFile, server.host))) {
    return false;
  }
  ++m_nPrinted;
  return true;
}

std::string CFinderSearchState::ProgressText() const {
  return SweepProgressText(m_progress.Swept(), m_progress.Total(), m_progress.Ended(), m_nPrinted);
}

CFinderSearchWindow::CFinderSearchWindow(CFinderSearchState& state, CFinderLoop& loop)
    : m_state(state), m_loop(loop) {}

void CFinderSearchWindow::RunQueuedCalls() {
  m_calls.RunQueuedCalls();
}

bool CFinderSearchWindow::RunOnWindowThread(const std::function<void()>& call) {
  return m_calls.Run(call, [this] { m_loop.Wake(); });
}

void CFinderSearchWindow::CancelPendingCalls() {
  m_calls.Cancel();
}

void CFinderSearchWindow::ShowSearchStarted() {}

// The finder checks for a local network before it starts a search.
void CFinderSearchWindow::ShowNoLocalAddress() {}

// A terminal keeps no log.
void CFinderSearchWindow::LogSweptAddress(const std::string&) {}

void CFinderSearchWindow::LogSearchInterrupted() {}

void CFinderSearchWindow::ReportSweepProgress(int swept, int total) {
  m_state.Progress().Report(swept, total);
}

void CFinderSearchWindow::ReportSweepEnded() {
  m_state.Progress().ReportEnded();
}

bool CFinderSearchWindow::ShowServerFound(const SFoundServer& server) {
  return m_state.ServerFound(server);
}

// A terminal opens nothing, not even a lone server: the lines are out already.
void CFinderSearchWindow::ShowSearchFinished(const std::vector<std::string>&) {
  m_state.SearchFinished();
}

void CFinderSearchWindow::ShowSearchFailed() {
  m_state.SearchFailed();
}

void CFinderSearchWindow::ShowSearchEnded() {
  m_state.SearchEnded();
}

namespace {

// The settings store that the search's completion saves to, only for a search whose result is to
// be saved: without it the completion writes nothing. It reads nothing: the completion replaces
// the list unread.
class CSavedResult {
 public:
  explicit CSavedResult(const SFinderOptions& options) {
    if (!options.bSave) return;
    m_store = std::make_unique<ConfigStore>();
    if (!options.configFile.empty()) m_store->UseFile(options.configFile);
  }

  // Where the search saves; null without --save.
  ConfigStore* Store() const { return m_store.get(); }
  // The save that the completion tried and that wrote nothing; null when none failed.
  const SFileState* Failure() const {
    if (!m_store || m_store->LastSave().state == SFileState::EState::kDone) return nullptr;
    return &m_store->LastSave();
  }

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
  std::erase_if(addresses, IsLoopback);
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

// The networks named on the command line and in the files named there, each host once.
bool NamedTargets(const SFinderOptions& options, CSweepTargets& targets, std::string& error) {
  std::vector<SAddressRange> ranges;
  for (const std::string& network : options.networks) {
    SAddressRange range;
    if (!ParseNamedNetwork(network, range, error)) return false;
    ranges.push_back(range);
  }
  for (const std::string& file : options.networkFiles) {
    std::string contents;
    if (!ReadNetworkFile(file, stdin, contents, error)) return false;
    if (!ParseNetworkList(contents, file == "-" ? "standard input" : file, ranges, error))
      return false;
  }
  targets = CSweepTargets::ForRanges(std::move(ranges));
  if (targets.HostCount() > kMostNamedHosts) {
    error = "the networks named hold " + std::to_string(targets.HostCount()) +
            " addresses; at most " + std::to_string(kMostNamedHosts) + " are swept in one run";
    return false;
  }
  if (targets.Empty()) error = "no network named in the files given";
  return !targets.Empty();
}

// Each local address's network by its netmask; one wider than /16 is cut, and the user told so.
CSweepTargets WholeLocalTargets(CFinderOutput& output) {
  std::vector<SAddressRange> ranges;
  for (const SLocalIpv4& local : GetLocalIpv4Networks()) {
    if (IsLoopback(local.address)) continue;
    bool widened = false;
    ranges.push_back(WholeLocalNetwork(local.address, local.prefixLength, widened));
    if (widened) {
      output.PrintError("the network of " + FormatIpv4(local.address) + "/" +
                        std::to_string(local.prefixLength) + " is wider than /" +
                        std::to_string(kWidestNamedPrefix) + ": sweeping the /" +
                        std::to_string(kWidestNamedPrefix) + " around it");
    }
  }
  return CSweepTargets::ForRanges(std::move(ranges));
}

// What this run sweeps: the networks named, else the local ones; empty after an error line.
bool ChooseTargets(const SFinderOptions& options, CFinderOutput& output, CSweepTargets& targets) {
  if (!options.networks.empty() || !options.networkFiles.empty()) {
    std::string error;
    if (NamedTargets(options, targets, error)) return true;
    output.PrintError(error);
    return false;
  }
  if (options.bWholeNetworks) {
    targets = WholeLocalTargets(output);
  } else {
    CQuietLocalNetworksView quiet;
    targets =
        CSweepTargets::ForPrefixes(CollectLocalNetworks(LocalAddressesBeyondLoopback(), quiet));
  }
  if (targets.Empty()) output.PrintError("no local IPv4 network to search");
  return !targets.Empty();
}

}  // namespace

SFinderOutcome RunSearch(const SFinderOptions& options, CFinderLoop& loop, CFinderOutput& output) {
  SFinderOutcome outcome;
  SSearchInput input;
  if (!ChooseTargets(options, output, input.targets)) {
    outcome.bFailed = true;
    return outcome;
  }
  input.waitMilliseconds = options.waitMilliseconds;
  input.sendRate = options.sendRate;
  input.bFast = options.bFast;
  input.bNoSweep = options.bNoSweep;
  CUDP udp;
  if (!udp.Create(kSearchLocalPort)) {
    output.PrintError(PortInUseText());
    outcome.bFailed = true;
    return outcome;
  }

  const CSavedResult saved(options);
  input.store = saved.Store();
  CFinderSearchState state(output, options.bJson);
  CFinderSearchWindow window(state, loop);
  {
    CSearch search(window, udp);
    search.OnStartSearch(std::move(input));
    FollowSearch(loop, udp, window, state, output);
    // As closing the window does: stop, abort the probes, release every waiting thread, join.
    search.Shutdown();
  }
  output.ClearProgress();
  outcome.output = output.Failure();
  outcome.stopSignal = state.Ended() ? 0 : loop.StopSignal();
  outcome.bFailed = state.Ended() && !state.Finished();
  if (state.SendFailed()) {
    output.PrintError("not one request could be sent: the network is gone or refuses to send");
  } else if (outcome.bFailed) {
    output.PrintError("the search could not start");
  }
  outcome.serversPrinted = state.Printed();
  // After the servers: they were found, only remembering them failed.
  if (const SFileState* failure = saved.Failure(); failure != nullptr) {
    output.PrintError(SettingsFileProblem(*failure));
    outcome.bFailed = true;
  }
  return outcome;
}
