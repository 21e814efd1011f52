// Where this process keeps its settings on a POSIX system.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "ModuleDirectory.h"
#include "SettingsLocation.h"

namespace {

// Set by the build: where `cmake --install` and the package put the executable.
#ifndef TREVASK_INSTALLED_BINDIR
#error "TREVASK_INSTALLED_BINDIR must name the configured install directory of the executable"
#endif

std::string& InstalledDirectoryOverride() {
  static std::string s_directory;
  return s_directory;
}

// The configured directory as /proc/self/exe would name it: symbolic links resolved, since on a
// merged /usr, say, /bin/trevask runs as /usr/bin/trevask.
std::string ResolvedInstalledDirectory() {
  if (!InstalledDirectoryOverride().empty()) return InstalledDirectoryOverride();
  char resolved[PATH_MAX];
  if (::realpath(TREVASK_INSTALLED_BINDIR, resolved) == nullptr) {
    return WithSlash(TREVASK_INSTALLED_BINDIR);
  }
  return WithSlash(resolved);
}

// HOME, or the password database's entry when HOME is unset; empty when neither says. The
// reentrant lookup, since a save runs on a search thread.
std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) {
    return {};
  }
  return found->pw_dir != nullptr ? found->pw_dir : "";
}

}  // namespace

CSettingsLocation GetSettingsLocation() {
  const std::string home = HomeDirectory();
  return ChooseSettingsLocation(GetModuleDirectory(), ResolvedInstalledDirectory(),
                                std::getenv("XDG_CONFIG_HOME"),
                                home.empty() ? nullptr : home.c_str());
}

std::vector<std::string> GetMachineSettingsDirectories() {
  return ChooseMachineSettingsDirectories(GetModuleDirectory(), ResolvedInstalledDirectory(),
                                          std::getenv("XDG_CONFIG_DIRS"));
}

std::string ReadMachineServersValue() {
  return {};
}

bool MakeOwnDirectories(const std::string& directory) {
  for (std::size_t slash = directory.find('/', 1); slash != std::string::npos;
       slash = directory.find('/', slash + 1)) {
    const std::string prefix = directory.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat status {};
  return ::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void SetInstalledDirectoryForTesting(std::string directory) {
  InstalledDirectoryOverride() = std::move(directory);
}
