#include "FinderSearchState.h"

#include "FinderOutput.h"
#include "Search.h"
#include "ServerLine.h"

CFinderSearchState::CFinderSearchState(CFinderOutput& output, bool json)
    : m_output(output), m_bJson(json) {}

void CFinderSearchState::ServerFound(const SFoundServer& server) {
  m_found.insert(m_found.begin(), server.url);
  m_output.PrintServer(ServerLine(server.url, m_bJson, server.versionFile, server.host));
}

std::string CFinderSearchState::ProgressText() const {
  return SweepProgressText(m_progress.Swept(), m_progress.Total(), m_progress.Ended(),
                           m_found.size());
}
