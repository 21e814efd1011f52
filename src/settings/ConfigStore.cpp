#include "ConfigStore.h"

#include "FileRead.h"
#include "FileReplace.h"
#include "SDOMDoc.h"
#include "SettingsLocation.h"
#include "SplitString.h"

ConfigStore* g_pConfig = nullptr;

namespace {

constexpr const char* kSettingsFileName = "conf.dat";
constexpr const char* kUserSection = "USER";
constexpr const char* kServerUrlsKey = "ip";
constexpr const char* kSystemSection = "SYSTEM";
constexpr const char* kUrlSeparator = ";";
// The file is written as text mode writes it on the platform it came from.
constexpr const char* kLineEnd = "\r\n";

// Built anew each time, so that it follows the executable's directory as it is now.
std::string SettingsPath(const CSettingsLocation& location) {
  return location.directory + kSettingsFileName;
}

std::string SettingsFileBytes(const std::vector<std::string>& serverUrls) {
  std::string bytes = std::string("[") + kUserSection + "]" + kLineEnd + kServerUrlsKey + "=";
  for (std::size_t i = 0; i < serverUrls.size(); ++i) {
    if (i > 0) bytes += kUrlSeparator;
    bytes += serverUrls[i];
  }
  bytes += std::string(kLineEnd) + "[" + kSystemSection + "]" + kLineEnd;
  return bytes;
}

}  // namespace

bool ConfigStore::Load() {
  // First, so that the list is empty after any failure.
  m_serverUrls.clear();
  SDOMDoc doc;
  if (!doc.LoadFile(SettingsPath(GetSettingsLocation()).c_str())) return true;
  std::string value;
  doc.FindSection(kUserSection).GetValue(kServerUrlsKey, value);
  SplitString(m_serverUrls, value.c_str(), kUrlSeparator, false);
  return true;
}

void ConfigStore::Save() {
  // Failures stay silent: the old file is left whole and the list is saved again next time.
  const CSettingsLocation location = GetSettingsLocation();
  if (location.bPerUser && !MakeOwnDirectories(location.directory)) return;
  ReplaceFileContents(SettingsPath(location), SettingsFileBytes(m_serverUrls));
}

bool SettingsFileExists() {
  const int fd = OpenRegularFileForReading(SettingsPath(GetSettingsLocation()).c_str());
  if (fd < 0) return false;
  CloseFile(fd);
  return true;
}

bool CreateConfigStore() {
  DestroyConfigStore();
  g_pConfig = new ConfigStore;
  return g_pConfig->Load();
}

void DestroyConfigStore() {
  delete g_pConfig;
  g_pConfig = nullptr;
}

ConfigStore* GetConfigStore() {
  return g_pConfig;
}
