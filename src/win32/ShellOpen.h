#pragma once

#include <functional>
#include <string>

// Hands text (a URL, or whatever a list row holds) to the shell's "open" verb, which starts the
// user's browser for a URL. Neither waited for nor checked.
void ShellOpen(const std::string& text);

// Tests record what would have been opened instead of starting a browser; an empty handler brings
// the shell back.
using ShellOpenHandler = std::function<void(const std::string& text)>;
void SetShellOpenHandlerForTesting(ShellOpenHandler handler);
