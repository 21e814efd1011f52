#include <winsock2.h>
// After Winsock.
#include <io.h>
#include <windows.h>

#include "FinderPlatform.h"

namespace {
constexpr WORD kSocketVersion = MAKEWORD(2, 2);
}  // namespace

bool IsTerminal(std::FILE* stream) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

CSocketLayer::CSocketLayer() {
  WSADATA data{};
  m_bStarted = ::WSAStartup(kSocketVersion, &data) == 0;
}

CSocketLayer::~CSocketLayer() {
  if (m_bStarted) ::WSACleanup();
}
