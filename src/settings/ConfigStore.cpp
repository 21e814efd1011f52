#include "ConfigStore.h"

#include <cstring>
#include <set>

#include "SDOMDoc.h"
#include "SettingsLocation.h"

ConfigStore* g_pConfig = nullptr;

namespace {

using EState = SFileState::EState;

constexpr const char* kSettingsFileName = "conf.dat";
constexpr const char* kUserSection = "USER";
constexpr const char* kServerUrlsKey = "ip";
constexpr const char* kSystemSection = "SYSTEM";
constexpr const char* kUrlSeparator = ";";
constexpr const char* kServerScheme = "http://";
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

// The servers of a list as a hand writes it, ';' between them: blanks around each entry are
// ignored, as are empty entries; an entry that is no server address is left out and recorded
// in skipped against source.
std::vector<std::string> ServerEntries(const std::string& list, const std::string& source,
                                       std::vector<SSkippedEntries>& skipped) {
  std::vector<std::string> entries;
  SplitString(entries, list.c_str(), kUrlSeparator, false);
  std::vector<std::string> urls;
  SSkippedEntries left{source, {}, 0};
  for (std::string& entry : entries) {
    TrimBlanksRight(entry);
    TrimBlanksLeft(entry);
    if (entry.empty()) continue;
    if (IsHttpServerAddress(entry)) {
      urls.push_back(std::move(entry));
      continue;
    }
    if (left.named.size() < kMostSkippedNamed) left.named.push_back(std::move(entry));
    ++left.count;
  }
  if (left.count > 0) skipped.push_back(std::move(left));
  return urls;
}

// The URLs of the file at path; state says what came of reading it.
std::vector<std::string> ReadServerUrls(const std::string& path, SFileState& state,
                                        std::vector<SSkippedEntries>& skipped) {
  SDOMDoc doc;
  if (!doc.LoadFile(path.c_str(), &state)) return {};
  std::string value;
  doc.FindSection(kUserSection).GetValue(kServerUrlsKey, value);
  return ServerEntries(value, path, skipped);
}

// The first conf.dat there is in the machine-wide list's folders: a folder without one is passed
// over, one that is there but unusable stops the search, as the first one found counts.
std::vector<std::string> ReadMachineServerUrls(SFileState& state,
                                               std::vector<SSkippedEntries>& skipped) {
  for (const std::string& directory : GetMachineSettingsDirectories()) {
    std::vector<std::string> urls = ReadServerUrls(directory + kSettingsFileName, state, skipped);
    if (state.state != EState::kMissing) return urls;
  }
  state = SFileState{};
  state.state = EState::kMissing;
  return {};
}

}  // namespace

void ConfigStore::Load(SSettingsLoad* report) {
  // First, so that the list is empty after any failure.
  m_serverUrls.clear();
  SSettingsLoad load;
  const std::string path = m_file.empty() ? SettingsPath(GetSettingsLocation()) : m_file;
  // One after the other, so that the skipped entries are reported in this order.
  const std::vector<std::string> user = ReadServerUrls(path, load.user, load.skipped);
  const std::vector<std::string> machine = ReadMachineServerUrls(load.machine, load.skipped);
  // The installer's record of the administrator's servers, where it keeps one (Windows).
  const std::vector<std::string> installer =
      ServerEntries(ReadMachineServersValue(), kMachineServersValueName, load.skipped);
  m_serverUrls = CombineServerLists(user, CombineServerLists(machine, installer));
  if (report != nullptr) *report = std::move(load);
}

void ConfigStore::Save() {
  // The old file is left whole on failure, and the list is saved again next time.
  const CSettingsLocation location = GetSettingsLocation();
  m_lastSave = SFileState{};
  m_lastSave.path = m_file.empty() ? SettingsPath(location) : m_file;
  const bool bFolder =
      !m_file.empty() || !location.bPerUser || MakeOwnDirectories(location.directory);
  if (!bFolder || !ReplaceFileContents(m_lastSave.path, SettingsFileBytes(m_serverUrls))) {
    m_lastSave.state = EState::kNotWritten;
  }
}

void CreateConfigStore(SSettingsLoad* report) {
  DestroyConfigStore();
  g_pConfig = new ConfigStore;
  g_pConfig->Load(report);
}

void DestroyConfigStore() {
  delete g_pConfig;
  g_pConfig = nullptr;
}

ConfigStore* GetConfigStore() {
  return g_pConfig;
}

bool IsHttpServerAddress(const std::string& entry) {
  return entry.starts_with(kServerScheme);
}

int SplitString(std::vector<std::string>& out, const char* text, const char* delimiters,
                bool keepEmpty) {
  out.clear();
  if (text == nullptr) text = "";
  if (delimiters == nullptr) delimiters = "";
  const char* pieceBegin = text;
  for (const char* p = text;; ++p) {
    const bool bEnd = *p == '\0';
    if (!bEnd && std::strchr(delimiters, *p) == nullptr) continue;
    if (p != pieceBegin || keepEmpty) out.emplace_back(pieceBegin, p);
    if (bEnd) break;
    pieceBegin = p + 1;
  }
  return static_cast<int>(out.size());
}

std::vector<std::string> CombineServerLists(const std::vector<std::string>& user,
                                            const std::vector<std::string>& machine) {
  std::vector<std::string> combined = user;
  std::set<std::string> listed(user.begin(), user.end());
  for (const std::string& url : machine) {
    if (listed.insert(url).second) combined.push_back(url);
  }
  return combined;
}
