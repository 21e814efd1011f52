/*
 * Builds the test server's blocking reads and sends from sockets that may have nothing to give or
 * take yet. Sending tries first and waits when nothing was taken, receiving waits first; both wait
 * through WaitForSocket, which also watches the stop flag. ReadRequestBytes collects head and body
 * in one buffer, since a receive may run past the head.
 */
#include "HttpTestSocketIo.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Appends what one receive gives. False when the peer closed, on an error or on stop.
bool ReceiveMore(NativeSocket socket, const CWaitableFlag& stop, std::string& raw) {
  for (;;) {
    if (WaitForSocket(socket, EWaitFor::kReadable, stop, -1) != EWaitResult::kReady) return false;
    char buffer[4096];
    const long received = ReceiveSome(socket, buffer, sizeof buffer);
    if (received > 0) {
      raw.append(buffer, static_cast<std::size_t>(received));
      return true;
    }
    // kNothingYet after a ready wait means wait again; any other result without data ends the
    // reading.
    if (received != kNothingYet) return false;
  }
}

bool ReadHead(NativeSocket socket, const CWaitableFlag& stop, std::string& raw,
              std::size_t& headLength) {
  for (;;) {
    const auto end = raw.find("\r\n\r\n");
    if (end != std::string::npos) {
      headLength = end + 4;
      return true;
    }
    // The size is checked only while the blank line is missing, so a head can pass kMaxHeadBytes
    // by up to one receive of 4096 bytes.
    if (raw.size() > kMaxHeadBytes || !ReceiveMore(socket, stop, raw)) return false;
  }
}

}  // namespace

EWaitResult WaitForSocket(NativeSocket socket, EWaitFor what, const CWaitableFlag& stop,
                          int timeoutMs) {
  // The stop flag is at index 0 and the socket at 1, which the cases below rely on.
  std::vector<SWatch> watched{{stop.Handle(), EWaitFor::kReadable}};
  if (socket != kNoSocket) watched.push_back({socket, what});
  switch (WaitForAny(watched, timeoutMs)) {
    case 0:
      return EWaitResult::kStopped;
    case 1:
      return EWaitResult::kReady;
    case kWaitTimedOut:
      return EWaitResult::kTimedOut;
    default:
      return EWaitResult::kFailed;
  }
}

bool SendAll(NativeSocket socket, const CWaitableFlag& stop, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const long n = SendSome(socket, data.data() + sent, data.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n != kNothingYet) return false;
    if (WaitForSocket(socket, EWaitFor::kWritable, stop, -1) != EWaitResult::kReady) return false;
  }
  return true;
}

bool ReadRequestBytes(NativeSocket socket, const CWaitableFlag& stop, std::string& raw,
                      std::size_t& headLength) {
  if (!ReadHead(socket, stop, raw, headLength)) return false;
  const std::string head = raw.substr(0, headLength);
  // A missing or unreadable Content-Length gives 0, so no body is waited for.
  const std::size_t bodyLength =
      std::strtoul(FindHeader(head, "Content-Length").c_str(), nullptr, 10);
  if (bodyLength > kMaxBodyBytes) return false;
  // Such a client may hold its body back until it is told to go on, so the reading below could
  // stall without this.
  if (SameIgnoringCase(FindHeader(head, "Expect"), "100-continue") &&
      !SendAll(socket, stop, "HTTP/1.1 100 Continue\r\n\r\n"))
    return false;
  // raw may hold part of the body already: with a head of 100 bytes and a length of 20 this reads
  // until there are 120.
  while (raw.size() < headLength + bodyLength)
    if (!ReceiveMore(socket, stop, raw)) return false;
  return true;
}

void DrainUntilClosed(NativeSocket socket, const CWaitableFlag& stop) {
  std::string dropped;
  while (ReceiveMore(socket, stop, dropped)) dropped.clear();
}

std::string FindHeader(const std::string& head, const std::string& name) {
  // Starts at the first line break, so the request line is skipped; the break that ends one line
  // also starts the next.
  std::size_t lineStart = head.find("\r\n");
  while (lineStart != std::string::npos) {
    lineStart += 2;
    const std::size_t lineEnd = head.find("\r\n", lineStart);
    if (lineEnd == std::string::npos) break;
    const std::string line = head.substr(lineStart, lineEnd - lineStart);
    const std::size_t colon = line.find(':');
    if (colon == name.size() && SameIgnoringCase(line.substr(0, colon), name))
      return Trim(line.substr(colon + 1));
    lineStart = lineEnd;
  }
  return std::string();
}
