#include <windows.h>

#include "ModuleDirectory.h"
#include "WideText.h"

std::string ReadExecutablePath() {
  // Long-path names reach 32,767 characters.
  constexpr DWORD kLongestPath = 1 << 15;
  for (DWORD size = MAX_PATH; size <= kLongestPath; size *= 2) {
    std::wstring path(size, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), size);
    if (length == 0) return {};
    // A result that fills the buffer has been cut short.
    if (length < size) {
      path.resize(length);
      return ToUtf8(path);
    }
  }
  return {};
}
