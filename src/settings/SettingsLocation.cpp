#include "SettingsLocation.h"

#include <algorithm>

namespace {

constexpr const char* kApplicationFolder = "trevask/";
// The XDG base directory rules' default for XDG_CONFIG_DIRS.
constexpr const char* kDefaultConfigDirs = "/etc/xdg";

// Absolute paths only: by the XDG base directory rules a relative XDG_CONFIG_HOME is ignored.
bool IsUsable(const char* directory) {
  return directory != nullptr && directory[0] == '/';
}

}  // namespace

CSettingsLocation ChooseSettingsLocation(const std::string& moduleDirectory,
                                         const std::string& installedDirectory,
                                         const char* xdgConfigHome, const char* home) {
  if (moduleDirectory.empty() || moduleDirectory != installedDirectory) return {moduleDirectory};
  if (IsUsable(xdgConfigHome)) return {WithSlash(xdgConfigHome) + kApplicationFolder, true};
  if (IsUsable(home)) return {WithSlash(home) + ".config/" + kApplicationFolder, true};
  return {moduleDirectory};
}

std::vector<std::string> ChooseMachineSettingsDirectories(const std::string& moduleDirectory,
                                                          const std::string& installedDirectory,
                                                          const char* xdgConfigDirs) {
  if (moduleDirectory.empty() || moduleDirectory != installedDirectory) return {};
  const std::string dirs =
      xdgConfigDirs != nullptr && xdgConfigDirs[0] != '\0' ? xdgConfigDirs : kDefaultConfigDirs;
  std::vector<std::string> folders;
  for (std::size_t begin = 0; begin <= dirs.size();) {
    const std::size_t colon = std::min(dirs.find(':', begin), dirs.size());
    const std::string directory = dirs.substr(begin, colon - begin);
    // Relative entries are ignored, as the rules ask for XDG_CONFIG_HOME as well.
    if (IsUsable(directory.c_str())) folders.push_back(WithSlash(directory) + kApplicationFolder);
    begin = colon + 1;
  }
  return folders;
}
