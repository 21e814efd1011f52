#pragma once

#include <string>
#include <vector>

// The remembered servers and the settings file "conf.dat": beside the executable, or per user for
// an installed copy (SettingsLocation.h).
class ConfigStore {
 public:
  // Replaces the list with the URLs stored in the settings file. True in every case.
  bool Load();
  // Writes the list to the settings file; failures leave the old file as it was and are silent.
  void Save();

  std::vector<std::string> m_serverUrls;
};

extern ConfigStore* g_pConfig;

// True when the settings file is there to be read. A program that must not show the parser's
// error line for a file that was never written asks this before Load.
bool SettingsFileExists();

bool CreateConfigStore();
void DestroyConfigStore();
ConfigStore* GetConfigStore();
