// On Windows every copy keeps its settings beside the executable, as the program always has.
#include <windows.h>

#include "ModuleDirectory.h"
#include "ModuleDirectoryForTesting.h"
#include "SettingsLocation.h"
#include "WideText.h"

CSettingsLocation GetSettingsLocation() {
  return {GetModuleDirectory()};
}

bool MakeOwnDirectories(const std::string& directory) {
  const DWORD attributes = ::GetFileAttributesW(ToWide(directory).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void SetInstalledDirectoryForTesting(std::string) {}
