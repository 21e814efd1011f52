#include "ProbeServer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "Ipv4Addr.h"
#include "ProbeAbort.h"
#include "SocketCalls.h"

namespace {

constexpr const char* kUserAgent =
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.1; Trident/4.0; SLCC2; .NET CLR 2.0.50727; "
    ".NET CLR 3.5.30729; .NET CLR 3.0.30729)";

// The most redirects one probe follows; a loop ends there instead of at the time limit.
constexpr long kMaxRedirects = 5;

// What one probe may connect to, decided from the URL it was asked for, and its abort switch.
struct SProbeTarget {
  // Only a probe asked for a loopback URL may reach loopback or 0.0.0.0/8: a LAN host must not be
  // able to redirect a probe to a service that listens on this machine alone.
  bool allowLocalMachine = false;
  CProbeAbort* abort = nullptr;
  // A socket of the probe was closed after the link lost something it sent (LinkLostWhatWasSent).
  bool sentLost = false;
};

struct CUrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// True, with the address, when the URL's host is written as an IPv4 address; false for a name,
// an IPv6 address or a URL that does not parse.
bool ParseIpv4Host(const char* url, Ipv4Addr& address) {
  std::unique_ptr<CURLU, CUrlCleanup> parsed(curl_url());
  if (!parsed || url == nullptr) return false;
  if (curl_url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK) return false;
  char* host = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
  const bool isIpv4 = ParseIpv4(host, address);
  curl_free(host);
  return isIpv4;
}

int OnProbeProgress(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const SProbeTarget*>(target)->abort->Requested() ? 1 : 0;
}

// Every connection of a probe, the first and each after a redirect, passes here with the address
// it is about to reach.
curl_socket_t OnOpenProbeSocket(void* target, curlsocktype, struct curl_sockaddr* address) {
  if (address->family != AF_INET) return CURL_SOCKET_BAD;
  const auto* probe = static_cast<const SProbeTarget*>(target);
  const auto* peer = reinterpret_cast<const sockaddr_in*>(&address->addr);
  if (IsLocalMachineAddress(ntohl(peer->sin_addr.s_addr)) && !probe->allowLocalMachine) {
    return CURL_SOCKET_BAD;
  }
  return static_cast<curl_socket_t>(
      probe->abort->OpenSocket(address->family, address->socktype, address->protocol));
}

int OnCloseProbeSocket(void* target, curl_socket_t fd) {
  auto* probe = static_cast<SProbeTarget*>(target);
  if (LinkLostWhatWasSent(fd)) probe->sentLost = true;
  return probe->abort->CloseSocket(fd);
}

// A probe never needs a name: the hosts come as addresses. Refusing every name also keeps a
// redirect to one from waiting on a silent resolver past the time limit or the abort, since
// libcurl joins its resolver thread when the handle is released.
int OnProbeResolverStart(void*, void*, void* handle) {
  char* url = nullptr;
  if (curl_easy_getinfo(static_cast<CURL*>(handle), CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK)
    return 1;
  Ipv4Addr address = 0;
  return ParseIpv4Host(url, address) ? 0 : 1;
}

struct CEasyHandleCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, CEasyHandleCleanup>;

// The probe's own options, in this order; the first failure stops the list.
bool SetProbeOptions(CURL* handle, const std::string& url, long timeoutSeconds,
                     std::string* response) {
  if (curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) !=
      CURLE_OK)
    return false;
  if (curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeoutSeconds) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, timeoutSeconds) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, ProbeWriteCallback) != CURLE_OK) return false;
  return curl_easy_setopt(handle, CURLOPT_WRITEDATA, response) == CURLE_OK;
}

// Options of this platform: a proxy from the environment must not answer for the LAN hosts, and
// the abort switch must reach a running transfer and its sockets.
bool SetPlatformOptions(CURL* handle, SProbeTarget* target) {
  if (curl_easy_setopt(handle, CURLOPT_NOPROXY, "*") != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProbeProgress) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_XFERINFODATA, target) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, OnCloseProbeSocket) != CURLE_OK)
    return false;
  return curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, target) == CURLE_OK;
}

// What a LAN host may make a probe do: plain HTTP on every hop, a few redirects, no name
// lookups, and no way onto this machine unless the probe was asked for it.
bool SetContainmentOptions(CURL* handle, SProbeTarget* target) {
  if (curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http") != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http") != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_RESOLVER_START_FUNCTION, OnProbeResolverStart) != CURLE_OK)
    return false;
  if (curl_easy_setopt(handle, CURLOPT_RESOLVER_START_DATA, handle) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, OnOpenProbeSocket) != CURLE_OK)
    return false;
  return curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, target) == CURLE_OK;
}

// A handshake takes longer than this only when the link lost a frame of it: the connecting side
// sends it again after a second.
constexpr curl_off_t kHandshakeRetryMicroseconds = 1'000'000;

// What one transfer came to. lostToLink: the time ran out without an HTTP answer, and the link is
// to blame: no connection was made, or it was made only after its handshake was lost once. That
// the link lost the request, sent again or never acknowledged, shows only as the socket is closed
// (SProbeTarget::sentLost). A server that accepted at once, took the request at once and then
// said nothing is not the link's doing.
struct SProbeOutcome {
  bool answered = false;  // it counts as an answer of a server; the response holds its body
  bool timedOutUnanswered = false;
  bool lostToLink = false;
};

SProbeOutcome PerformProbe(CURL* handle, const CProbeAbort& abort) {
  const CURLcode result = curl_easy_perform(handle);
  long responseCode = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &responseCode);
  long connections = 0;
  curl_easy_getinfo(handle, CURLINFO_NUM_CONNECTS, &connections);
  curl_off_t connectMicroseconds = 0;
  curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connectMicroseconds);
  const bool handshakeLost = connectMicroseconds >= kHandshakeRetryMicroseconds;
  SProbeOutcome outcome;
  outcome.timedOutUnanswered =
      result == CURLE_OPERATION_TIMEDOUT && responseCode == 0 && !abort.Requested();
  outcome.lostToLink = outcome.timedOutUnanswered && (connections == 0 || handshakeLost);
  // A time-out or a broken connection after a 200 still counts: the part received is the answer.
  outcome.answered =
      responseCode == 200 && result != CURLE_ABORTED_BY_CALLBACK && !abort.Requested();
  return outcome;
}

}  // namespace

std::string ProbeServer(std::string url, long timeoutSeconds, CProbeAbort* abort,
                        bool* lostToLink) {
  if (lostToLink != nullptr) *lostToLink = false;
  std::string response;
  CProbeAbort unswitched;  // a probe nobody can abort
  SProbeTarget target;
  target.abort = abort != nullptr ? abort : &unswitched;
  if (target.abort->Requested()) return std::string();
  Ipv4Addr asked = 0;
  target.allowLocalMachine = ParseIpv4Host(url.c_str(), asked) && IsLoopback(asked);
  EasyHandle handle(curl_easy_init());
  if (!handle) return std::string();
  try {
    if (!SetProbeOptions(handle.get(), url, timeoutSeconds, &response) ||
        !SetPlatformOptions(handle.get(), &target) || !SetContainmentOptions(handle.get(), &target))
      return std::string();
    const SProbeOutcome outcome = PerformProbe(handle.get(), *target.abort);
    handle.reset();  // closes the probe's sockets, which tell whether the link lost the request
    if (lostToLink != nullptr) {
      *lostToLink = outcome.lostToLink || (outcome.timedOutUnanswered && target.sentLost);
    }
    if (outcome.answered) return response;
  } catch (...) {
  }
  return std::string();
}

std::string ProbeAgainIfLostToLink(const std::function<std::string(bool& lostToLink)>& probe) {
  bool lostToLink = false;
  std::string body = probe(lostToLink);
  if (body.empty() && lostToLink) body = probe(lostToLink);
  return body;
}

std::string ProbeServerPatiently(const std::string& url, long timeoutSeconds, CProbeAbort* abort) {
  return ProbeAgainIfLostToLink(
      [&](bool& lostToLink) { return ProbeServer(url, timeoutSeconds, abort, &lostToLink); });
}

size_t ProbeWriteCallback(char* data, size_t size, size_t count, void* userdata) {
  if (userdata == nullptr) return 0;
  auto* response = static_cast<std::string*>(userdata);
  const size_t length = size * count;
  const size_t room = kMaxProbeBodyBytes - std::min(response->size(), kMaxProbeBodyBytes);
  try {
    response->append(data, std::min(length, room));
  } catch (...) {
    // No exception may cross libcurl. An emptied buffer makes the probe's result empty, as if
    // the failure had been caught around the transfer.
    response->clear();
    return 0;
  }
  // At the cap the transfer ends; what arrived of a 200 is still the answer.
  return length <= room ? length : 0;
}
