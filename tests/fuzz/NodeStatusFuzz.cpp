// Feeds arbitrary datagrams to the node-status reader, as any host of the LAN may send them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "NodeStatus.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly size bytes, so that the address sanitizer sees any read past the datagram.
  const std::vector<unsigned char> datagram(data, data + size);
  const SHostIdentity host = ParseNodeStatusResponse(datagram.data(), datagram.size());
  Check(host.name.size() <= 15);
  Check(host.mac.empty() || host.mac.size() == 17);
  return 0;
}
