#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "FileAccess.h"

// True for an entry the store keeps: a plain HTTP URL, "http://" first as written. The lists are
// written by hand as well, and anything else (a file, a device, another scheme) could hold
// start-up or memory for ever.
bool IsHttpServerAddress(const std::string& entry);

// The entries of one list that Load left out because none is an http:// server address.
struct SSkippedEntries {
  std::string source;              // the file, or the installer's record, that holds them
  std::vector<std::string> named;  // the first kMostSkippedNamed of them, blanks around each off
  std::size_t count = 0;           // all of them
};
// A list of thousands of such entries is named by its first few and a count.
inline constexpr std::size_t kMostSkippedNamed = 10;

// What the last Load found in each of the two places. The store shows nothing itself: each
// program decides what to say of it.
struct SSettingsLoad {
  SFileState user;
  // The administrator's list, for an installed copy: kMissing with an empty path when no folder
  // of the machine-wide list holds a conf.dat (always, for any other copy).
  SFileState machine;
  // One record for each list that had entries left out: the user's, then the administrator's.
  std::vector<SSkippedEntries> skipped;
};

// The remembered servers and the settings file "conf.dat": beside the executable, or per user for
// an installed copy, which also takes the servers of the administrator's machine-wide conf.dat
// (SettingsLocation.h). Only the user's file is ever written.
class ConfigStore {
 public:
  // Replaces the list with the URLs stored in the user's file, then those of the machine-wide
  // list that it does not hold (CombineServerLists). Each list is read as a hand writes it: blanks
  // around an entry are ignored, and an entry that is no http:// server address is left out and
  // reported. A file that cannot be read adds nothing and never keeps the other from loading;
  // report, when given, says what came of each file.
  void Load(SSettingsLoad* report = nullptr);
  // Writes the list to the user's settings file; a failure leaves the old file as it was and is
  // told by LastSave only.
  void Save();
  // What came of the last Save: kDone, or kNotWritten naming the file.
  const SFileState& LastSave() const { return m_lastSave; }

  // Reads and writes path instead of the user's conf.dat, whose folder is then never made. The
  // machine-wide list stays as it is.
  void UseFile(std::string path) { m_file = std::move(path); }

  std::vector<std::string> m_serverUrls;

 private:
  std::string m_file;  // set by UseFile; empty: the user's conf.dat
  SFileState m_lastSave;
};

extern ConfigStore* g_pConfig;

// Creates the one store and loads it (Load, with report).
void CreateConfigStore(SSettingsLoad* report = nullptr);
void DestroyConfigStore();
ConfigStore* GetConfigStore();

// Replaces out with the pieces of text between delimiter characters; empty pieces are kept only
// when keepEmpty. Returns out.size().
int SplitString(std::vector<std::string>& out, const char* text, const char* delimiters,
                bool keepEmpty);

// The servers remembered at start: the user's list as it is, then each of the administrator's that
// the user's list does not hold and that came before in the administrator's list, so that the
// administrator's servers are listed once whatever the user's search kept. Entries compare
// exactly, byte by byte.
std::vector<std::string> CombineServerLists(const std::vector<std::string>& user,
                                            const std::vector<std::string>& machine);
