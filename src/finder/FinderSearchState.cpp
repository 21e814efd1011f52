#include "FinderSearchState.h"

#include "FinderOutput.h"
#include "Search.h"
#include "ServerLine.h"

CFinderSearchState::CFinderSearchState(CFinderOutput& output, bool json)
    : m_output(output), m_bJson(json) {}

void CFinderSearchState::ServerFound(const SFoundServer& server) {
  if (m_output.Failed()) return;
  if (!m_output.PrintServer(ServerLine(server.url, m_bJson, server.versionFile, server.host))) {
    // The reader has not seen the list: a completion that still comes saves none of it.
    m_found.clear();
    return;
  }
  m_found.insert(m_found.begin(), server.url);
}

std::string CFinderSearchState::ProgressText() const {
  return SweepProgressText(m_progress.Swept(), m_progress.Total(), m_progress.Ended(),
                           m_found.size());
}
