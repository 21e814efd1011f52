#include "ProbeServer.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

namespace {

constexpr const char* kUserAgent =
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.1; Trident/4.0; SLCC2; .NET CLR 2.0.50727; "
    ".NET CLR 3.5.30729; .NET CLR 3.0.30729)";

std::atomic<bool> g_bAbortProbes{false};

// The sockets of the probes in flight. Throwing the switch shuts them down, so that a probe
// waiting on a silent server wakes at once instead of at libcurl's next progress tick (up to a
// second later). Sockets are closed under the same lock, so a descriptor number is never shut down
// after it has been reused.
std::mutex g_probeSocketsLock;
std::set<curl_socket_t> g_probeSockets;

bool AbortRequested() {
  return g_bAbortProbes.load(std::memory_order_acquire);
}

int OnProbeProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return AbortRequested() ? 1 : 0;
}

curl_socket_t OnOpenProbeSocket(void*, curlsocktype, struct curl_sockaddr* address) {
  std::lock_guard<std::mutex> lock(g_probeSocketsLock);
  if (AbortRequested()) return CURL_SOCKET_BAD;
  const curl_socket_t fd =
      socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd == CURL_SOCKET_BAD) return fd;
  try {
    g_probeSockets.insert(fd);
  } catch (...) {
    close(fd);  // no exception may cross libcurl; the probe fails to connect instead
    return CURL_SOCKET_BAD;
  }
  return fd;
}

int OnCloseProbeSocket(void*, curl_socket_t fd) {
  std::lock_guard<std::mutex> lock(g_probeSocketsLock);
  g_probeSockets.erase(fd);
  return close(fd);
}

struct CEasyHandleCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, CEasyHandleCleanup>;

// The probe's own options, in this order; the first failure stops the list.
bool SetProbeOptions(CURL* handle, const std::string& url, const std::string& postFields,
                     long timeoutSeconds, std::string* response) {
  if (curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) !=
      CURLE_OK)
    return false;
  if (curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeoutSeconds) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, timeoutSeconds) != CURLE_OK) return false;
  if (!postFields.empty()) {
    if (curl_easy_setopt(handle, CURLOPT_POST, 1L) != CURLE_OK) return false;
    // No size is given: the body ends at the first zero byte.
    if (curl_easy_setopt(handle, CURLOPT_POSTFIELDS, postFields.c_str()) != CURLE_OK) return false;
  }
  if (curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, ProbeWriteCallback) != CURLE_OK) return false;
  return curl_easy_setopt(handle, CURLOPT_WRITEDATA, response) == CURLE_OK;
}

// Options of this platform: a proxy from the environment must not answer for the LAN hosts, and
// the abort switch must reach a running transfer.
bool SetPlatformOptions(CURL* handle) {
  if (curl_easy_setopt(handle, CURLOPT_NOPROXY, "*") != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProbeProgress) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L) != CURLE_OK) return false;
  if (curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, OnOpenProbeSocket) != CURLE_OK)
    return false;
  return curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, OnCloseProbeSocket) == CURLE_OK;
}

// True when the transfer counts as an answer of a server; response then holds its body.
bool PerformProbe(CURL* handle) {
  const CURLcode result = curl_easy_perform(handle);
  long responseCode = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &responseCode);
  // A time-out or a broken connection after a 200 still counts: the part received is the answer.
  return responseCode == 200 && result != CURLE_ABORTED_BY_CALLBACK && !AbortRequested();
}

}  // namespace

std::string ProbeServer(std::string url, std::string postFields, long timeoutSeconds) {
  std::string response;
  if (AbortRequested()) return std::string();
  EasyHandle handle(curl_easy_init());
  if (!handle) return std::string();
  try {
    if (!SetProbeOptions(handle.get(), url, postFields, timeoutSeconds, &response) ||
        !SetPlatformOptions(handle.get()))
      return std::string();
    const bool succeeded = PerformProbe(handle.get());
    handle.reset();
    if (succeeded) return response;
  } catch (...) {
  }
  return std::string();
}

size_t ProbeWriteCallback(char* data, size_t size, size_t count, void* userdata) {
  if (userdata == nullptr) return 0;
  auto* response = static_cast<std::string*>(userdata);
  const size_t length = size * count;
  try {
    response->append(data, length);
  } catch (...) {
    // No exception may cross libcurl. An emptied buffer makes the probe's result empty, as if
    // the failure had been caught around the transfer.
    response->clear();
    return 0;
  }
  return length;
}

void SetAbortProbes(bool abort) {
  g_bAbortProbes.store(abort, std::memory_order_release);
  if (!abort) return;
  std::lock_guard<std::mutex> lock(g_probeSocketsLock);
  for (const curl_socket_t fd : g_probeSockets) shutdown(fd, SHUT_RDWR);
}
