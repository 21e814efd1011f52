#include "MessageBox.h"

#include <vector>

#include "WideText.h"

namespace {

MessageBoxHandler& ReplacementHandler() {
  static MessageBoxHandler handler;
  return handler;
}

std::wstring ModuleFileName() {
  // Long paths exceed MAX_PATH: grow until the name fits.
  std::vector<wchar_t> path(MAX_PATH);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return std::wstring(path.data(), length);
    path.resize(path.size() * 2);
  }
  return {};
}

}  // namespace

std::string MessageBoxCaption() {
  std::wstring name = ModuleFileName();
  const std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0) name.erase(dot);
  return WideToUtf8(name);
}

void ShowMessageBox(const std::string& text, HWND owner) {
  const std::string caption = MessageBoxCaption();
  if (ReplacementHandler()) {
    ReplacementHandler()(caption, text);
    return;
  }
  MessageBoxW(owner, Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(), MB_OK);
}

void SetMessageBoxHandlerForTesting(MessageBoxHandler handler) {
  ReplacementHandler() = std::move(handler);
}
