#include "FinderSearchState.h"

#include "FinderOutput.h"
#include "ServerLine.h"

CFinderSearchState::CFinderSearchState(CFinderOutput& output, bool json)
    : m_output(output), m_bJson(json) {}

void CFinderSearchState::ServerFound(const std::string& url, const std::string& versionFile) {
  m_found.insert(m_found.begin(), url);
  m_output.PrintServer(ServerLine(url, m_bJson, versionFile));
}

std::string CFinderSearchState::ProgressText() const {
  return SweepProgressText(m_progress.Swept(), m_progress.Total(), m_progress.Ended(),
                           m_found.size());
}
