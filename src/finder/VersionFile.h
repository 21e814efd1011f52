#pragma once

#include <optional>
#include <string>

class CProbeAbort;

// What the version file of the server at serverUrl ("http://ADDRESS[:81]/tarvolo") holds, asked
// with the search's own probe and bounds under abort; empty when it gives nothing. For --json
// with --remembered: the re-probe asks the server's page, not its version file.
std::optional<std::string> FetchVersionFile(const std::string& serverUrl, CProbeAbort& abort);
