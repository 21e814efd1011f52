// Where this process keeps its settings on Windows. A copy under the Program Files folders was
// installed there by an administrator: a standard user may not write beside it (and the manifest
// asks for no file virtualisation), and a conf.dat that an elevated run once left there would be
// every user's stale list. Such a copy keeps conf.dat per user, in %APPDATA%\trevask\, as an
// installed copy does on Linux; any other copy keeps it beside the .exe.
#include <shlobj.h>
#include <windows.h>

#include <vector>

#include "ModuleDirectory.h"
#include "SettingsLocation.h"
#include "WideText.h"

namespace {

constexpr const wchar_t* kApplicationFolder = L"trevask\\";

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) folder = path;
  // Freed also on failure, as the API asks.
  ::CoTaskMemFree(path);
  return folder;
}

std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

// The long form of a folder that exists, so that C:\PROGRA~1\ and C:\Program Files\ compare
// equal; the folder as it is otherwise.
std::wstring LongForm(const std::wstring& folder) {
  const DWORD size = ::GetLongPathNameW(folder.c_str(), nullptr, 0);
  if (size == 0) return folder;
  std::wstring longForm(size, L'\0');
  const DWORD length = ::GetLongPathNameW(folder.c_str(), longForm.data(), size);
  if (length == 0 || length >= size) return folder;
  longForm.resize(length);
  return longForm;
}

// Both views of Program Files: a 64-bit process sees the 64-bit folder as FOLDERID_ProgramFiles
// and the 32-bit one as FOLDERID_ProgramFilesX86. A 32-bit process on 64-bit Windows is given the
// 32-bit folder for both and has no known folder for the other, which Windows names for it in
// the environment instead.
std::vector<std::wstring> ProgramFilesFolders() {
  std::vector<std::wstring> folders = {KnownFolder(FOLDERID_ProgramFiles),
                                       KnownFolder(FOLDERID_ProgramFilesX86)};
  wchar_t native[MAX_PATH];
  const DWORD length = ::GetEnvironmentVariableW(L"ProgramW6432", native, MAX_PATH);
  if (length > 0 && length < MAX_PATH) folders.emplace_back(native, length);
  return folders;
}

// True when directory lies inside folder; path names compare without regard to case, as the file
// system does.
bool IsInside(const std::wstring& directory, const std::wstring& folder) {
  if (folder.empty() || directory.size() < folder.size()) return false;
  const int length = static_cast<int>(folder.size());
  return ::CompareStringOrdinal(directory.c_str(), length, folder.c_str(), length, TRUE) ==
         CSTR_EQUAL;
}

bool IsUnderProgramFiles(const std::string& moduleDirectory) {
  const std::wstring directory = LongForm(ToWide(moduleDirectory));
  for (const std::wstring& folder : ProgramFilesFolders()) {
    if (IsInside(directory, WithBackslash(LongForm(folder)))) return true;
  }
  return false;
}

}  // namespace

CSettingsLocation GetSettingsLocation() {
  const std::string moduleDirectory = GetModuleDirectory();
  if (moduleDirectory.empty() || !IsUnderProgramFiles(moduleDirectory)) return {moduleDirectory};
  const std::wstring appData = KnownFolder(FOLDERID_RoamingAppData);
  // With no profile to write to, beside the .exe is no worse than nowhere.
  if (appData.empty()) return {moduleDirectory};
  return {ToUtf8(WithBackslash(appData) + kApplicationFolder), true};
}

// The administrator's list sits beside every user's profile, where the installer can write it and
// an ordinary user only read it.
std::vector<std::string> GetMachineSettingsDirectories() {
  const std::string moduleDirectory = GetModuleDirectory();
  if (moduleDirectory.empty() || !IsUnderProgramFiles(moduleDirectory)) return {};
  const std::wstring programData = KnownFolder(FOLDERID_ProgramData);
  if (programData.empty()) return {};
  return {ToUtf8(WithBackslash(programData) + kApplicationFolder)};
}

// A value too long, of another type or unreadable is no list: the same as none.
std::string ReadMachineServersValue() {
  const std::string moduleDirectory = GetModuleDirectory();
  if (moduleDirectory.empty() || !IsUnderProgramFiles(moduleDirectory)) return {};
  // The 64-bit view, where the 64-bit installer writes, whichever view this process has.
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\trevask", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    return {};
  }
  std::wstring value(kMaxMachineServersValue / sizeof(wchar_t) + 1, L'\0');
  DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  const LSTATUS status =
      ::RegGetValueW(key, nullptr, L"Servers", RRF_RT_REG_SZ, nullptr, value.data(), &size);
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS) return {};
  value.resize(wcsnlen(value.c_str(), size / sizeof(wchar_t)));
  const std::string utf8 = ToUtf8(value);
  return utf8.size() <= kMaxMachineServersValue ? utf8 : std::string();
}

bool MakeOwnDirectories(const std::string& directory) {
  const std::wstring wide = ToWide(directory);
  // Each folder from the top down; those that exist, the drive and a share's root among them,
  // refuse to be made again, which is no failure.
  for (std::size_t separator = wide.find_first_of(L"\\/", 1); separator != std::wstring::npos;
       separator = wide.find_first_of(L"\\/", separator + 1)) {
    ::CreateDirectoryW(wide.substr(0, separator).c_str(), nullptr);
  }
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void SetInstalledDirectoryForTesting(std::string) {}
