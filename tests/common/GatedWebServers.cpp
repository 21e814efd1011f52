/*
 * Runs one web server per address, all holding requests for any path at a single shared gate,
 * which therefore counts across servers.
 */
#include "GatedWebServers.h"

#include "HangGuard.h"

CGatedWebServers::CGatedWebServers(int openAt) : m_gate(openAt, kSearchTestBound) {}

CGatedWebServers::~CGatedWebServers() {
  Stop();
}

bool CGatedWebServers::Start(const std::vector<std::string>& addresses) {
  if (!m_servers.empty()) return false;
  for (const std::string& address : addresses) {
    m_servers.push_back(std::make_unique<CHttpTestServer>());
    m_servers.back()->ServeAtGate("*", m_gate, 200, "1.0.0.1");
    // Servers already added stay listed after a failure, so Stop still reaches them.
    if (!m_servers.back()->Start(address, 80)) return false;
  }
  return true;
}

void CGatedWebServers::Stop() {
  for (const auto& server : m_servers) server->Stop();
}
