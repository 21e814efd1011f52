#include "SettingsLocation.h"

#include "WithSlash.h"

namespace {

constexpr const char* kApplicationFolder = "trevask/";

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
