#pragma once

#include <cstdint>

// A socket as the platform's socket layer names it, without that layer's headers: a descriptor on
// POSIX systems, a SOCKET on Windows (an unsigned pointer-sized handle).
#ifdef _WIN32
using NativeSocket = std::uintptr_t;
#else
using NativeSocket = int;
#endif

// No socket: -1 on POSIX systems, INVALID_SOCKET (all bits set) on Windows.
inline constexpr NativeSocket kNoSocket = static_cast<NativeSocket>(-1);
