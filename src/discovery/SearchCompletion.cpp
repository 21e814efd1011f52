// The search's completion, run once by whichever of its threads ends last.
#include <string>
#include <vector>

#include "ConfigStore.h"
#include "Search.h"
#include "SearchWindow.h"

void CSearch::CompleteSearch(SSearchRun& run, ESweepEnd sweepEnd) {
  if (m_bShutdown) return;
  switch (sweepEnd) {
    case ESweepEnd::kDone:
      FinishSearch(run);
      return;
    case ESweepEnd::kNothingSent:
      OnWindowThread([this] { m_window.ShowSearchFailed(); });
      break;
    case ESweepEnd::kStopped:
      break;
  }
  EndSearch();  // a stopped or failed search saves and opens nothing
}

void CSearch::FinishSearch(SSearchRun& run) {
  std::vector<std::string> found;
  bool foundNotShown = false;
  {
    // Every worker has ended: nothing is added any more. Newest first, as the list shows them.
    std::lock_guard<std::mutex> lock(run.m_csPending);
    found.assign(run.m_found.rbegin(), run.m_found.rend());
    foundNotShown = run.m_bFoundNotShown;
  }
  if (ConfigStore* store = run.input.store; store != nullptr) {
    store->m_serverUrls.clear();
    // A search that found nothing keeps the servers of the last one that did; one whose servers
    // were not all shown remembers none of them.
    if (!found.empty() && !foundNotShown) {
      store->m_serverUrls = found;
      store->Save();
    }
  }
  OnWindowThread([&] { m_window.ShowSearchFinished(found); });
  EndSearch();
}
