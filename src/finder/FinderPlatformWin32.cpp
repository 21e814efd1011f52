#include <winsock2.h>
// After Winsock.
#include <io.h>
#include <windows.h>

#include "FinderPlatform.h"

namespace {
constexpr WORD kSocketVersion = MAKEWORD(2, 2);

HANDLE StreamHandle(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
}

}  // namespace

// A program's sockets and files are handles, which never take the C library's descriptor
// numbers, and a broken pipe is an error of the write itself there: nothing to prepare.
void PrepareStandardStreams() {}

bool IsTerminal(std::FILE* stream) {
  const HANDLE handle = StreamHandle(stream);
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

int TerminalColumns(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(StreamHandle(stream), &info) == 0) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

CSocketLayer::CSocketLayer() {
  WSADATA data{};
  m_bStarted = ::WSAStartup(kSocketVersion, &data) == 0;
}

CSocketLayer::~CSocketLayer() {
  if (m_bStarted) ::WSACleanup();
}
