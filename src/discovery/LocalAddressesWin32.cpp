// The machine's IPv4 addresses from the adapter list: the unicast addresses of the adapters that
// are connected, in the system's order.
#include <winsock2.h>
#include <ws2tcpip.h>
// After the socket headers, whose types it uses.
#include <iphlpapi.h>

#include "LocalNetworks.h"

namespace {

// GetAdaptersAddresses asks for a buffer of its choosing; a few rounds cover an adapter added
// between two calls.
constexpr int kMaxAttempts = 4;
constexpr ULONG kFirstBufferBytes = 16 * 1024;
constexpr ULONG kListFlags =
    GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;

std::vector<unsigned char> ReadAdapterList() {
  ULONG size = kFirstBufferBytes;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    std::vector<unsigned char> buffer(size);
    const ULONG result =
        ::GetAdaptersAddresses(AF_INET, kListFlags, nullptr,
                               reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    if (result == ERROR_SUCCESS) return buffer;
    if (result != ERROR_BUFFER_OVERFLOW) return {};
  }
  return {};
}

}  // namespace

std::vector<SLocalIpv4> GetLocalIpv4Networks() {
  const std::vector<unsigned char> buffer = ReadAdapterList();
  if (buffer.empty()) return {};
  std::vector<SLocalIpv4> others;
  std::vector<SLocalIpv4> loopbacks;
  for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
       adapter != nullptr; adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp) continue;
    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
         unicast != nullptr; unicast = unicast->Next) {
      const SOCKADDR* socketAddress = unicast->Address.lpSockaddr;
      if (socketAddress == nullptr || socketAddress->sa_family != AF_INET) continue;
      const auto* inet = reinterpret_cast<const sockaddr_in*>(socketAddress);
      const std::uint32_t address = ntohl(inet->sin_addr.s_addr);
      const bool isLoopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK || IsLoopback(address);
      const int prefixLength = unicast->OnLinkPrefixLength <= 32 ? unicast->OnLinkPrefixLength : 32;
      (isLoopback ? loopbacks : others).push_back({address, prefixLength});
    }
  }
  // A host name resolves to the loopback address only on a machine without a connected adapter.
  return others.empty() ? loopbacks : others;
}
