#include "MessageBox.h"

#include "ExecutablePath.h"
#include "WideText.h"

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
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

void ShowMessageBox(const std::string& text, HWND owner) {
  const std::string caption = MessageBoxCaption();
  if (ReplacementHandler()) {
    ReplacementHandler()(caption, text);
    return;
  }
  MessageBoxW(owner, ToWide(text).c_str(), ToWide(caption).c_str(), MB_OK);
}

void SetMessageBoxHandlerForTesting(MessageBoxHandler handler) {
  ReplacementHandler() = std::move(handler);
}
