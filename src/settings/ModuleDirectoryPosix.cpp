#include <unistd.h>

#include "ModuleDirectory.h"

std::string ReadExecutablePath() {
  constexpr std::size_t kLongestPath = 1 << 16;
  for (std::size_t size = 256; size <= kLongestPath; size *= 2) {
    std::string path(size, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), size);
    if (length < 0) return {};
    // A result that fills the buffer may have been cut short.
    if (static_cast<std::size_t>(length) < size) {
      path.resize(static_cast<std::size_t>(length));
      return path;
    }
  }
  return {};
}
