#pragma once

// The sockets of the test servers (the web server and the node-status stand-in), on the core's
// socket calls (SocketCalls.h). What differs between the platform's socket layers sits in one
// file per platform: waiting on several sockets at once, a flag such a wait can watch, and
// non-blocking transfers that tell "nothing yet" from "gone".

#include <cstddef>
#include <string>
#include <vector>

#include "SocketCalls.h"

// Set once, set for ever; a wait that watches it returns as soon as it is set. What lets a test
// server stop whatever its clients do. (An eventfd on Linux; on Windows a datagram socket that
// has sent itself one datagram.)
class CWaitableFlag {
 public:
  CWaitableFlag();
  ~CWaitableFlag();
  CWaitableFlag(const CWaitableFlag&) = delete;
  CWaitableFlag& operator=(const CWaitableFlag&) = delete;

  bool Valid() const { return m_handle != kNoSocket; }
  // Any thread.
  void Set();
  // Readable once set.
  NativeSocket Handle() const { return m_handle; }

 private:
  NativeSocket m_handle = kNoSocket;
};

enum class EWaitFor { kReadable, kWritable };

struct SWatch {
  NativeSocket socket;
  EWaitFor what;
};

inline constexpr int kWaitTimedOut = -1;
inline constexpr int kWaitFailed = -2;

// Waits until one of the watched sockets is ready: readable (also once its peer has closed or
// it has failed) or writable, as asked. Answers the index of the first ready one, so the order
// of `watched` decides which of several ready sockets counts; kWaitTimedOut after timeoutMs
// (negative: no limit), kWaitFailed on an error.
int WaitForAny(const std::vector<SWatch>& watched, int timeoutMs);

// What a non-blocking transfer answers besides a byte count (> 0) or 0 for a peer that closed.
inline constexpr long kNothingYet = -1;
inline constexpr long kTransferFailed = -2;

long ReceiveSome(NativeSocket socket, char* buffer, std::size_t size);
// Never raises a signal when the peer has gone.
long SendSome(NativeSocket socket, const char* data, std::size_t size);
// One datagram and who sent it; kNothingYet or kTransferFailed as above.
long ReceiveDatagram(NativeSocket socket, char* buffer, std::size_t size, sockaddr_in& sender);
bool SendDatagram(NativeSocket socket, const std::string& datagram, const sockaddr_in& to);

// A listening TCP socket on address:port; port 0 asks for a free one, and port receives the one
// bound. kNoSocket on failure.
NativeSocket ListenOn(const std::string& address, unsigned short& port);
// The next pending connection, non-blocking; kNoSocket when there is none.
NativeSocket AcceptConnection(NativeSocket listener);
// A non-blocking datagram socket bound to address:port; kNoSocket on failure.
NativeSocket BindDatagramSocket(const std::string& address, unsigned short port);
// Sends the end of the stream; the socket still receives.
void ShutdownSending(NativeSocket socket);

// Two settings that ListenOn and BindDatagramSocket make, as each platform makes them.
bool MakeNonBlocking(NativeSocket socket);
// Lets a listener take its port again while connections of an earlier one linger (POSIX); on
// Windows the same option would let another socket take a port in use, so it does nothing.
bool AllowQuickRebind(NativeSocket socket);
