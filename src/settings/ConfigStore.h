#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What came of reading or writing one settings file. The store shows nothing itself: each program
// decides what to say about it.
struct SSettingsFileState {
  enum class EState {
    kDone,        // read, or written
    kMissing,     // nothing there to read
    kUnreadable,  // there, but it cannot be opened or read as a regular file (cause says why)
    kDamaged,     // read, but it breaks the section/key rules at line
    kNotWritten,  // a save that left the file as it was
  };
  EState state = EState::kDone;
  std::string path;      // the file; empty when there was no file to try
  std::string cause;     // kMissing, kUnreadable: the system's text
  std::size_t line = 0;  // kDamaged: the line, from 1, that broke the rules
};

// What the last Load found in each of the two places.
struct SSettingsLoad {
  SSettingsFileState user;
  // The administrator's list, for an installed copy: kMissing with an empty path when no folder
  // of the machine-wide list holds a conf.dat (always, for any other copy).
  SSettingsFileState machine;
};

// The remembered servers and the settings file "conf.dat": beside the executable, or per user for
// an installed copy, which also takes the servers of the administrator's machine-wide conf.dat
// (SettingsLocation.h). Only the user's file is ever written.
class ConfigStore {
 public:
  // Replaces the list with the URLs stored in the user's file, then those of the machine-wide
  // list that it does not hold (CombinedServerList.h). A file that cannot be read adds nothing
  // and never keeps the other from loading. True in every case; report, when given, says what
  // came of each file.
  bool Load(SSettingsLoad* report = nullptr);
  // Writes the list to the user's settings file; a failure leaves the old file as it was and is
  // told by LastSave only.
  void Save();
  // What came of the last Save: kDone, or kNotWritten naming the file.
  const SSettingsFileState& LastSave() const { return m_lastSave; }

  // Reads and writes path instead of the user's conf.dat, whose folder is then never made. The
  // machine-wide list stays as it is.
  void UseFile(std::string path) { m_file = std::move(path); }

  std::vector<std::string> m_serverUrls;

 private:
  std::string m_file;  // set by UseFile; empty: the user's conf.dat
  SSettingsFileState m_lastSave;
};

extern ConfigStore* g_pConfig;

// Creates the one store and loads it (Load, with report); true.
bool CreateConfigStore(SSettingsLoad* report = nullptr);
void DestroyConfigStore();
ConfigStore* GetConfigStore();
