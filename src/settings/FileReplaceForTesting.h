#pragma once

#include <functional>

// What ReplaceFileContents does between two attempts while another program holds the file (on
// Windows; elsewhere a file that is open elsewhere is no obstacle). Tests put their own step in
// place of the pause, such as letting go of the file; an empty one brings the pause back.
using BusyPause = std::function<void()>;
void SetBusyPauseForTesting(BusyPause pause);
