#include "MessageBoxRule.h"

#include "ModuleDirectory.h"

namespace {

MessageBoxHandler& ReplacementHandler() {
  static MessageBoxHandler handler;
  return handler;
}

}  // namespace

std::string MessageBoxCaption() {
  std::string name = ReadExecutablePath();
  const std::size_t separator = name.find_last_of(kDirectorySeparators);
  if (separator != std::string::npos) name.erase(0, separator + 1);
  const std::size_t dot = name.rfind('.');
  // Just the last extension goes: "a.b.exe" gives "a.b", while ".app" stays whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

void SetMessageBoxHandlerForTesting(MessageBoxHandler handler) {
  ReplacementHandler() = std::move(handler);
}

bool HandMessageToTests(const std::string& caption, const std::string& text) {
  if (!ReplacementHandler()) return false;
  ReplacementHandler()(caption, text);
  return true;
}
