#include "ModuleDirectory.h"

#include <unistd.h>

#include <optional>

#include "ModuleDirectoryForTesting.h"

namespace {

std::optional<std::string>& DirectoryOverride() {
  static std::optional<std::string> s_directory;
  return s_directory;
}

// The path of the running executable; empty when it cannot be read.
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

}  // namespace

std::string GetModuleDirectory() {
  if (DirectoryOverride()) return *DirectoryOverride();
  std::string path = ReadExecutablePath();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  path.resize(slash + 1);
  return path;
}

void SetModuleDirectoryForTesting(std::string directory) {
  DirectoryOverride() = std::move(directory);
}

void ResetModuleDirectoryForTesting() {
  DirectoryOverride().reset();
}
