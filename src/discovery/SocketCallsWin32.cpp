#include "SocketCalls.h"

NativeSocket OpenSocket(int family, int type, int protocol) {
  // WSA_FLAG_NO_HANDLE_INHERIT: the socket stays out of any process the opener starts.
  const SOCKET s = ::WSASocketW(family, type, protocol, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  return s == INVALID_SOCKET ? kNoSocket : static_cast<NativeSocket>(s);
}

int CloseSocket(NativeSocket socket) {
  return ::closesocket(static_cast<SOCKET>(socket));
}

void ShutdownSocket(NativeSocket socket) {
  ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
}

// The system's query of a connection's statistics came with Windows 10; the program also runs on
// Windows 7, so here only a lost handshake shows that the link lost a probe.
bool LinkLostWhatWasSent(NativeSocket) {
  return false;
}
