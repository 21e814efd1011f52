// The finder's platform on Windows. Its wait is on the socket's read events (WSAEventSelect) and
// a wake-up event, which the console's control handler sets as well.
#include <winsock2.h>
// After Winsock.
#include <io.h>
#include <windows.h>

#include <atomic>

#include "FinderPlatform.h"
#include "FinderRuns.h"

namespace {
constexpr WORD kSocketVersion = MAKEWORD(2, 2);

HANDLE StreamHandle(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
}

// How long a closing console gives the process after the handler returns is up to Windows; the
// handler waits for the stop to be done, at most this long, so that it can end as Ctrl-C does.
constexpr DWORD kCloseWaitMilliseconds = 4000;

std::atomic<int> g_stopSignal{0};
std::atomic<HANDLE> g_hStopWake{nullptr};
std::atomic<HANDLE> g_hLoopEnded{nullptr};

BOOL WINAPI OnConsoleControl(DWORD event) {
  // Every stop of a console ends the run as Ctrl-C does, with its status.
  g_stopSignal.store(kSignalInterrupt);
  if (const HANDLE wake = g_hStopWake.load()) SetEvent(wake);
  const bool closing =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  // Windows ends the process once this returns from a close; Ctrl-C and Ctrl-Break leave it be.
  if (closing) {
    if (const HANDLE ended = g_hLoopEnded.load())
      WaitForSingleObject(ended, kCloseWaitMilliseconds);
  }
  return TRUE;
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

struct CFinderLoop::SPlatform {
  HANDLE wake = nullptr;   // auto-reset
  HANDLE ended = nullptr;  // manual-reset, set when the loop goes away
  WSAEVENT socketEvent = WSA_INVALID_EVENT;
  NativeSocket selected = kNoSocket;
};

CFinderLoop::CFinderLoop() : m_platform(std::make_unique<SPlatform>()) {
  m_platform->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_platform->ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_platform->socketEvent = WSACreateEvent();
  g_hStopWake.store(m_platform->wake);
  g_hLoopEnded.store(m_platform->ended);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

CFinderLoop::~CFinderLoop() {
  if (m_platform->selected != kNoSocket) {
    WSAEventSelect(static_cast<SOCKET>(m_platform->selected), nullptr, 0);
  }
  if (m_platform->ended != nullptr) SetEvent(m_platform->ended);
  g_hStopWake.store(nullptr);
  if (m_platform->socketEvent != WSA_INVALID_EVENT) WSACloseEvent(m_platform->socketEvent);
  // The handler stays registered and may run on its own thread at any moment, so the two events
  // it may have loaded stay open until the process ends.
}

bool CFinderLoop::IsReady() const {
  return m_platform->wake != nullptr && m_platform->ended != nullptr &&
         m_platform->socketEvent != WSA_INVALID_EVENT;
}

void CFinderLoop::Wake() {
  SetEvent(m_platform->wake);
}

int CFinderLoop::StopSignal() const {
  return g_stopSignal.load();
}

bool CFinderLoop::Wait(NativeSocket socket, std::chrono::milliseconds limit) {
  if (StopRequested()) return false;
  if (socket != m_platform->selected && socket != kNoSocket) {
    // Also keeps the socket non-blocking, which CUDP made it already.
    if (WSAEventSelect(static_cast<SOCKET>(socket), m_platform->socketEvent, FD_READ) != 0) {
      return false;
    }
    m_platform->selected = socket;
  }
  HANDLE handles[2] = {m_platform->wake, m_platform->socketEvent};
  const DWORD count = socket == kNoSocket ? 1 : 2;
  const DWORD woken =
      WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(limit.count()));
  if (woken != WAIT_OBJECT_0 + 1) return false;
  WSANETWORKEVENTS events{};
  // Resets the event; the next receive re-arms it while datagrams remain.
  if (WSAEnumNetworkEvents(static_cast<SOCKET>(socket), m_platform->socketEvent, &events) != 0) {
    return false;
  }
  return (events.lNetworkEvents & FD_READ) != 0;
}
