#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Who a host says it is in its node-status answer: its machine name (the unique workstation name,
// trailing blanks cut) and the MAC address of its network card ("aa:bb:cc:dd:ee:ff"). Either is
// empty when the answer does not carry it; a MAC of all zeros, which some servers send when they
// do not know it, counts as not carried.
struct SHostIdentity {
  std::string name;
  std::string mac;
  bool operator==(const SHostIdentity&) const = default;
};

// Reads a node-status response of `size` bytes, never past them. Anything that is not a
// well-formed response (a request, a truncated answer, counts that promise more than the datagram
// holds, another record type) gives an empty identity; a response without a unique workstation
// name (group names only, say) gives no name.
SHostIdentity ParseNodeStatusResponse(const unsigned char* data, std::size_t size);

// The transaction id of a node-status response of `size` bytes (the id of the request it answers);
// false for anything that is not a node-status response, as ParseNodeStatusResponse reads one.
bool ReadNodeStatusResponseId(const unsigned char* data, std::size_t size, std::uint16_t& id);
