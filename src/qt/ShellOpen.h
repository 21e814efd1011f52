#pragma once

#include <string>

// Hands text (a URL, or whatever a list row holds) to the desktop's opener, `xdg-open`, as its
// one argument: no shell, nothing interpolated. Neither waited for nor checked. The opener's
// process is reaped by the UI thread's event loop when it ends, so none is left behind as a
// zombie. UI thread only.
void ShellOpen(const std::string& text);
