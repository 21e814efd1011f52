/*
 * Answers the directory a test has set, else the executable's path cut after its last separator.
 */
#include "ModuleDirectory.h"

#include <optional>

namespace {

std::optional<std::string>& DirectoryOverride() {
  // Optional, because an empty string is itself an override and must differ from none.
  static std::optional<std::string> s_directory;
  return s_directory;
}

}  // namespace

std::string GetModuleDirectory() {
  if (DirectoryOverride()) return *DirectoryOverride();
  std::string path = ReadExecutablePath();
  const std::size_t slash = path.find_last_of(kDirectorySeparators);
  if (slash == std::string::npos) return {};
  // The separator stays: "/opt/app/run" becomes "/opt/app/".
  path.resize(slash + 1);
  return path;
}

void SetModuleDirectoryForTesting(std::string directory) {
  DirectoryOverride() = std::move(directory);
}

void ResetModuleDirectoryForTesting() {
  DirectoryOverride().reset();
}
