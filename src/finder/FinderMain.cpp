// trevask-find: the search of the trevask window for terminals, scripts and monitoring.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "FinderOptions.h"
#include "FinderOutput.h"
#include "FinderPlatform.h"
#include "FinderRuns.h"
#include "NamedNetworks.h"

#ifndef TREVASK_VERSION
#error "TREVASK_VERSION must be the project's version"
#endif

namespace {

// A mistake of the command line: the line that names it and the pointer to --help, as other
// command-line tools answer one; the usage itself is for --help.
int RefuseArguments(const std::string& error) {
  std::fprintf(stderr, "trevask-find: %s\n%s\n", error.c_str(), kFinderHelpHint);
  return kExitError;
}

int RunFinder(const SFinderOptions& options, CFinderOutput& output) {
  const CSocketLayer sockets;
  if (!sockets.IsStarted()) {
    output.PrintError("the socket layer cannot start");
    return FinderExitStatus({.bFailed = true});
  }
  CFinderLoop loop;
  if (!loop.IsReady()) {
    output.PrintError("cannot set up the wait for answers");
    return FinderExitStatus({.bFailed = true});
  }
  const auto started = std::chrono::steady_clock::now();
  // As the window does; a failure would only show as failed probes.
  curl_global_init(CURL_GLOBAL_WIN32);
  const SFinderOutcome outcome = options.bRemembered ? RunRememberedServers(options, loop, output)
                                                     : RunSearch(options, loop, output);
  curl_global_cleanup();
  // A person at a terminal learns that the run is over, also when it found nothing.
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  const std::string summary = FinderSummary(outcome, options.bRemembered, took);
  if (!summary.empty()) output.PrintForTerminal(summary);
  return FinderExitStatus(outcome, options.bAll);
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardStreams();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const SParsedOptions parsed = ParseFinderOptions(arguments);
  if (!parsed.error.empty()) return RefuseArguments(parsed.error);
  CFinderOutput output(stdout, stderr, IsTerminal(stderr));
  if (parsed.options.bHelp || parsed.options.bVersion) {
    output.PrintText(parsed.options.bHelp ? FinderUsage() : "trevask-find " TREVASK_VERSION "\n");
    return output.Failed() ? FinderExitStatus({.output = output.Failure()}) : 0;
  }
  if (std::string error; !CheckNamedNetworks(parsed.options.networks, error)) {
    return RefuseArguments(error);
  }
  return RunFinder(parsed.options, output);
}
