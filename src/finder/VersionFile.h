#pragma once

#include <optional>
#include <string>

class CProbeAbort;

// What the version file of the server at serverUrl ("http://ADDRESS[:81]/tarvolo") holds, asked
// with the search's own probe and bounds under abort; empty when it gives nothing. For --json:
// the search hands over a server's URL, not the answer that made it one, so the file is asked
// once more.
std::optional<std::string> FetchVersionFile(const std::string& serverUrl, CProbeAbort& abort);
