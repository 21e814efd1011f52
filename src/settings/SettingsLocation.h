#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Where the settings file lives. A copy run from anywhere keeps it beside the executable; a copy
// installed by the package or by `cmake --install` (on Windows: any copy under the Program Files
// folders) cannot (an ordinary user may not write to the program's directory, and root or an
// administrator would write into it), so it keeps one per user.
struct CSettingsLocation {
  // Ends with the platform's separator; empty means the current directory.
  std::string directory;
  // True for the per-user directory, which the first save creates with its parents.
  bool bPerUser = false;
};

// The rule itself. moduleDirectory: the executable's directory ending with '/'
// (GetModuleDirectory); installedDirectory: the directory the build installs the executable into,
// ending with '/'; xdgConfigHome and home: those variables of the environment (home from the
// password database when HOME is unset), null when absent. An installed copy with no usable home
// stays beside the executable.
CSettingsLocation ChooseSettingsLocation(const std::string& moduleDirectory,
                                         const std::string& installedDirectory,
                                         const char* xdgConfigHome, const char* home);

// The rule for this process: its executable, the install directory the build was configured
// with, and its environment. On Windows: %APPDATA%\trevask\ for an executable inside Program
// Files (either view), beside the executable otherwise.
CSettingsLocation GetSettingsLocation();

// Where an administrator may name servers for every user of the machine, in the order the
// folders are tried (the first that holds a conf.dat counts); each ends with the separator. Only
// an installed copy has them: a copy run from anywhere keeps to its own conf.dat. The rule:
// moduleDirectory equal to installedDirectory (see ChooseSettingsLocation) makes an installed
// copy, whose folders are "trevask/" in each absolute directory of xdgConfigDirs (':' between
// them; null or empty: /etc/xdg).
std::vector<std::string> ChooseMachineSettingsDirectories(const std::string& moduleDirectory,
                                                          const std::string& installedDirectory,
                                                          const char* xdgConfigDirs);

// The same for this process. On Windows: %ProgramData%\trevask\ for an executable inside
// Program Files, none otherwise.
std::vector<std::string> GetMachineSettingsDirectories();

// The administrator's servers as the Windows installer records them (its SERVERS property, in the
// value "Servers" under HKLM\Software\trevask), ';' between them, for a copy under Program Files;
// empty when there is none, and always on other systems. At most kMaxMachineServersValue bytes.
std::string ReadMachineServersValue();
inline constexpr std::size_t kMaxMachineServersValue = 64 * 1024;
// That record, as a person finds it.
inline constexpr const char* kMachineServersValueName = "HKLM\\Software\\trevask\\Servers";

// Makes the settings rule take directory (ending with '/') as the install directory of the
// executable, so that a test can act as an installed copy; an empty string restores the
// configured one. (POSIX; on Windows the Program Files folders decide.)
void SetInstalledDirectoryForTesting(std::string directory);

// directory with '/' at its end, added when missing (also to an empty one).
inline std::string WithSlash(std::string directory) {
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

// Creates directory and its missing parents (on POSIX each readable by its owner only; on Windows
// they take the parent's permissions, which in %APPDATA% are the user's own); true when it exists.
bool MakeOwnDirectories(const std::string& directory);
