#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ConfigStore.h"
#include "FinderOutput.h"
#include "FinderPlatform.h"
#include "FinderRuns.h"
#include "ProbeAbort.h"
#include "ProbeServer.h"
#include "RememberedServers.h"
#include "Search.h"
#include "ServerLine.h"

namespace {

// What the version file of the server at serverUrl ("http://ADDRESS[:81]/tarvolo") holds, asked
// with the search's own probe and bounds under abort; empty when it gives nothing. For --json:
// the re-probe asks the server's page, not its version file.
std::optional<std::string> FetchVersionFile(const std::string& serverUrl, CProbeAbort& abort) {
  std::string body = ProbeServerPatiently(serverUrl + "/version.txt", kProbeTimeoutSeconds, &abort);
  if (body.empty()) return std::nullopt;
  return body;
}

// The answers of the re-probe, by the entry's place in the remembered list; filled by the
// probe's threads.
class CLiveServers {
 public:
  explicit CLiveServers(std::size_t count) : m_live(count) {}

  void Add(std::size_t index, std::optional<std::string> versionFile) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < m_live.size()) m_live[index] = SLive{std::move(versionFile)};
  }

  struct SLive {
    std::optional<std::string> versionFile;
  };
  // Each entry's answer, in the list's order; empty for one that did not answer.
  std::vector<std::optional<SLive>> Answers() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_live;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::optional<SLive>> m_live;
};

using EState = SFileState::EState;

// Says what the loaded files came to; false when the run must end with an error. The user's file
// missing is nothing remembered yet, unless --config named it; one that is there but unusable is
// an error, so that a check does not take a permissions problem for dead servers. The
// administrator's list is only named: it leaves its servers out, nothing more; so is each entry
// that a list holds but that is no server address.
bool ReportLoad(const SSettingsLoad& load, const SFinderOptions& options, CFinderOutput& output) {
  const bool bNamed = !options.configFile.empty();
  const bool bUserFailed =
      load.user.state != EState::kDone && (load.user.state != EState::kMissing || bNamed);
  if (bUserFailed) output.PrintError(SettingsFileProblem(load.user));
  if (load.machine.state != EState::kDone && load.machine.state != EState::kMissing) {
    output.PrintError(SettingsFileProblem(load.machine) + " (the administrator's list is skipped)");
  }
  for (const SSkippedEntries& skipped : load.skipped) {
    for (const std::string& line : SkippedEntriesLines(skipped)) output.PrintError(line);
  }
  return !bUserFailed;
}

// A terminal's user learns why nothing is printed; a script only sees the status.
void NoteNothingRemembered(const SSettingsLoad& load, CFinderOutput& output) {
  if (!IsTerminal(stderr)) return;
  output.PrintError("no server remembered yet (" + load.user.path +
                    " does not exist): a search with --save remembers the servers found");
}

// A server that did not answer, for a line on standard error: a monitoring check must see which
// server is down, not only that fewer answered. (The store has dropped, and named, every entry
// that is no server address.)
std::string SilentServerText(const std::string& url) {
  return ServerLine(url, false, std::nullopt) + " did not answer";
}

// Every entry in its remembered order: one that answered on standard output; one that did not
// named on standard error, and in JSON a record of it on standard output as well. Stops at a
// failed output.
void PrintAnswers(const std::vector<std::string>& urls, const CLiveServers& live, bool json,
                  CFinderOutput& output, SFinderOutcome& outcome) {
  const std::vector<std::optional<CLiveServers::SLive>> answers = live.Answers();
  for (std::size_t i = 0; i < urls.size() && i < answers.size(); ++i) {
    const bool answered = answers[i].has_value();
    if (answered || json) {
      const std::optional<std::string> version = answered ? answers[i]->versionFile : std::nullopt;
      if (!output.PrintServer(RememberedServerLine(urls[i], json, answered, version))) return;
    }
    if (answered) {
      ++outcome.serversPrinted;
    } else {
      output.PrintError(SilentServerText(urls[i]));
      ++outcome.serversSilent;
    }
  }
}

}  // namespace

SFinderOutcome RunRememberedServers(const SFinderOptions& options, CFinderLoop& loop,
                                    CFinderOutput& output) {
  ConfigStore remembered;
  if (!options.configFile.empty()) remembered.UseFile(options.configFile);
  SSettingsLoad load;
  remembered.Load(&load);
  const bool bLoaded = ReportLoad(load, options, output);
  const std::vector<std::string>& urls = remembered.m_serverUrls;
  if (bLoaded && urls.empty() && load.user.state == EState::kMissing) {
    NoteNothingRemembered(load, output);
  }
  CLiveServers live(urls.size());
  std::atomic<bool> done{false};
  CProbeAbort versionAbort;
  CRememberedServerProbe probe;
  probe.Start(
      urls,
      [&](std::size_t index, const std::string& url) {
        live.Add(index, options.bJson ? FetchVersionFile(url, versionAbort) : std::nullopt);
      },
      [&] {
        done = true;
        loop.Wake();
      });
  while (!done && !loop.StopRequested()) {
    loop.Wait(kNoSocket, kFinderTick);
    if (!done) output.ShowProgress("asking the remembered servers");
  }
  // Read once: the probe's last thread may still end while it is stopped below.
  const bool bFinished = done;
  SFinderOutcome outcome;
  if (!bFinished) {
    // As closing the window does to its re-probe: no further entry, the probes in flight aborted.
    probe.Stop();
    probe.AbortProbes();
    versionAbort.Abort();
    outcome.stopSignal = loop.StopSignal();
  }
  probe.Join();
  output.ClearProgress();
  if (!bFinished) return outcome;
  PrintAnswers(urls, live, options.bJson, output, outcome);
  // The administrator's servers are listed even so, as the window lists them.
  outcome.bFailed = !bLoaded;
  outcome.output = output.Failure();
  return outcome;
}
