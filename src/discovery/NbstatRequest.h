#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Length of the node-status request: one question for the wildcard name, no scope.
inline constexpr std::size_t kNbstatRequestSize = 50;

// The NetBIOS node-status request for the wildcard name "*" (transaction id 0, broadcast flag
// set), sent unchanged to UDP port 137 of every swept address.
extern const unsigned char g_nbstatRequest[kNbstatRequestSize];

// The same request with another transaction id, for the requests that ask a silent address again:
// its answer then says which request it answers.
std::array<unsigned char, kNbstatRequestSize> NbstatRequestWithId(std::uint16_t id);
