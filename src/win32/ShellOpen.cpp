#include "ShellOpen.h"

#include "WideText.h"
#include "WindowsHeaders.h"

namespace {
ShellOpenHandler& ReplacementHandler() {
  static ShellOpenHandler handler;
  return handler;
}
}  // namespace

void ShellOpen(const std::string& text) {
  if (ReplacementHandler()) {
    ReplacementHandler()(text);
    return;
  }
  // The result tells nothing the user could act on: a failed open shows nothing of ours.
  ShellExecuteW(nullptr, L"open", ToWide(text).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void SetShellOpenHandlerForTesting(ShellOpenHandler handler) {
  ReplacementHandler() = std::move(handler);
}
