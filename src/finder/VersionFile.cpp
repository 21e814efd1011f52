/*
 * Fetches a server's version file with the search's probe, turning an empty body into no value.
 */
#include "VersionFile.h"

#include "ProbeAbort.h"
#include "ProbeServer.h"
#include "Search.h"

std::optional<std::string> FetchVersionFile(const std::string& serverUrl, CProbeAbort& abort) {
  std::string body =
      ProbeServer(serverUrl + "/version.txt", std::string(), kProbeTimeoutSeconds, &abort);
  if (body.empty()) return std::nullopt;
  return body;
}
