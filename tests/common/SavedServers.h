#pragma once

#include <string>
#include <vector>

#include "ConfigStore.h"

// The servers conf.dat holds, as a fresh start reads them.
inline std::vector<std::string> SavedServers() {
  ConfigStore fresh;
  fresh.Load();
  return fresh.m_serverUrls;
}

// Writes urls to conf.dat the way a finished search saves them; the process's settings store, if
// any, is left as it is.
inline void SaveServers(const std::vector<std::string>& urls) {
  ConfigStore store;
  store.m_serverUrls = urls;
  store.Save();
}
