// Where conf.dat lives on Windows: per user for a copy under Program Files (either view), beside
// the .exe for any other copy.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigStore.h"
#include "ModuleDirectory.h"
#include "SavedServers.h"
#include "SettingsLocation.h"
#include "WideText.h"

namespace {

namespace fs = std::filesystem;

// From the environment, not the known-folder API the program asks.
std::string Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  // On success the length excludes the terminating null, so at most 259 characters fit. A longer
  // value returns the size it needs, null included: 300 characters give 301, which is refused
  // here. An unset variable gives 0. Both cases come back as an empty string.
  return length > 0 && length < MAX_PATH ? ToUtf8(std::wstring_view(value, length)) : "";
}

// Ends in a separator because the tests compare it as text with the directory the program reports.
std::string PerUserFolder() {
  return Environment(L"APPDATA") + "\\trevask\\";
}

std::string MachineFolder() {
  return Environment(L"ProgramData") + "\\trevask\\";
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

class SettingsLocationWin32Test : public testing::Test {
 protected:
  // Without APPDATA the expected folder would shrink to "\trevask\" and the comparisons would mean
  // nothing.
  void SetUp() override { ASSERT_FALSE(Environment(L"APPDATA").empty()); }
  void TearDown() override { ResetModuleDirectoryForTesting(); }
};

struct SLocationCase {
  const char* moduleDirectory;
  bool bPerUser;
};

// The expectations take C: as the drive that holds Program Files. The folder itself counts as
// being under it, while an empty module directory counts as a copy elsewhere.
const SLocationCase kLocations[] = {
    {"C:\\Program Files\\trevask\\", true},
    {"C:\\Program Files (x86)\\trevask\\", true},
    // The file system ignores case, and so does the rule.
    {"c:\\PROGRAM FILES\\Tarvolo\\trevask\\", true},
    {"C:\\Program Files\\", true},
    // Names that only begin like the folder are other folders.
    {"C:\\Program Files Old\\trevask\\", false},
    {"C:\\Program\\trevask\\", false},
    {"C:\\trevask\\", false},
    {"D:\\Program Files\\trevask\\", false},
    {"C:\\users\\somebody\\Desktop\\trevask-1.0.0.1-win64\\", false},
    {"\\\\fileserver\\tools\\trevask\\", false},
    {"", false},
};

TEST_F(SettingsLocationWin32Test, ACopyUnderProgramFilesKeepsItsSettingsPerUser) {
  for (const SLocationCase& test : kLocations) {
    SCOPED_TRACE(test.moduleDirectory);
    SetModuleDirectoryForTesting(test.moduleDirectory);
    const CSettingsLocation location = GetSettingsLocation();
    // A copy elsewhere must get back exactly the directory that was set, the empty one included.
    EXPECT_EQ(location.bPerUser, test.bPerUser);
    EXPECT_EQ(location.directory, test.bPerUser ? PerUserFolder() : test.moduleDirectory);
    // The administrator's list is an installed copy's only.
    EXPECT_EQ(GetMachineSettingsDirectories(), test.bPerUser
                                                   ? std::vector<std::string>{MachineFolder()}
                                                   : std::vector<std::string>{});
  }
}

// An installed copy, as the MSI lays it out, with a conf.dat that an elevated run left beside it.
class InstalledCopyTest : public SettingsLocationWin32Test {
 protected:
  void SetUp() override {
    SettingsLocationWin32Test::SetUp();
    ASSERT_FALSE(fs::exists(m_perUser)) << "a test needs a profile without trevask's folder";
    fs::create_directories(m_installed);
    std::ofstream(m_installed / "conf.dat", std::ios::binary)
        << "[USER]\r\nip=http://10.6.6.6/tarvolo\r\n[SYSTEM]\r\n";
    SetModuleDirectoryForTesting(ToUtf8(m_installed.wstring()) + "\\");
  }
  void TearDown() override {
    // The error_code overloads do not throw, so one folder that cannot be removed does not keep
    // the other from being removed or the module directory from being reset.
    std::error_code ignored;
    fs::remove_all(m_installed, ignored);
    fs::remove_all(m_perUser, ignored);
    SettingsLocationWin32Test::TearDown();
  }

  const fs::path m_installed = L"C:\\Program Files\\trevask-settings-test";
  // The same folder as PerUserFolder(), but as a path without the trailing separator, so that a
  // test can also put a plain file under this name.
  const fs::path m_perUser = fs::path(ToWide(Environment(L"APPDATA"))) / L"trevask";
};

TEST_F(InstalledCopyTest, FirstSaveMakesTheUsersFolderAndLeavesTheInstalledFolderAlone) {
  EXPECT_TRUE(SavedServers().empty()) << "the stale list beside the .exe must not be read";
  SaveServers({"http://10.1.2.3/tarvolo", "http://10.1.2.4:81/tarvolo"});
  EXPECT_EQ(ReadAll(m_perUser / "conf.dat"),
            "[USER]\r\nip=http://10.1.2.3/tarvolo;http://10.1.2.4:81/tarvolo\r\n[SYSTEM]\r\n");
  EXPECT_EQ(SavedServers(),
            (std::vector<std::string>{"http://10.1.2.3/tarvolo", "http://10.1.2.4:81/tarvolo"}));
  EXPECT_EQ(ReadAll(m_installed / "conf.dat"),
            "[USER]\r\nip=http://10.6.6.6/tarvolo\r\n[SYSTEM]\r\n");
  // One entry means that conf.dat is still alone there, with no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_installed), fs::directory_iterator()), 1);
}

TEST_F(InstalledCopyTest, AFileWhereTheUsersFolderBelongsStopsTheSaveAndStaysAsItWas) {
  // A folder cannot be created where a file of that name stands, so the save has nowhere to write.
  // The temporary stream closes at the end of the statement, before the save.
  std::ofstream(m_perUser, std::ios::binary) << "not a folder";
  SaveServers({"http://10.1.2.3/tarvolo"});
  EXPECT_EQ(ReadAll(m_perUser), "not a folder");
  EXPECT_TRUE(SavedServers().empty());
}

TEST_F(InstalledCopyTest, ItsFolderNamedInShortFormIsUnderProgramFilesToo) {
  wchar_t shortName[MAX_PATH] = {};
  // The short form can only be asked for a path that exists, which SetUp has seen to. A result of
  // MAX_PATH or more would mean that the buffer was too small.
  const DWORD length = GetShortPathNameW(m_installed.c_str(), shortName, MAX_PATH);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
  // With short names turned off the call returns the long path again, and the test would prove
  // nothing.
  if (m_installed == shortName) GTEST_SKIP() << "this file system gives no short names";
  SetModuleDirectoryForTesting(ToUtf8(shortName) + "\\");
  EXPECT_EQ(GetSettingsLocation().directory, PerUserFolder());
}

// Builds the same bytes a save writes, so a file made here can be compared whole with a saved one.
std::string Conf(const std::string& joined) {
  return "[USER]\r\nip=" + joined + "\r\n[SYSTEM]\r\n";
}

// The user's servers first as they are, then the administrator's from %ProgramData% that the
// user's list does not hold, each once; an administrator's file that cannot be used adds nothing.
TEST_F(InstalledCopyTest, RememberedServersAreTheUsersThenTheAdministrators) {
  using Urls = std::vector<std::string>;
  using EState = SFileState::EState;
  const fs::path machineFolder = ToWide(MachineFolder());
  ASSERT_FALSE(fs::exists(machineFolder)) << "a test needs a machine without trevask's list";
  struct {
    const char* name;
    const char* user;     // null: no file
    const char* machine;  // null: no file; "/": a folder in its place
    Urls expected;
    EState machineState;
  } const cases[] = {
      {"user only", "http://a;http://b", nullptr, {"http://a", "http://b"}, EState::kMissing},
      {"administrator only", nullptr, "http://x;http://y", {"http://x", "http://y"}, EState::kDone},
      {"both, overlapping, in order",
       "http://b;http://a",
       "http://a;http://c;http://b;http://c;http://d",
       {"http://b", "http://a", "http://c", "http://d"},
       EState::kDone},
      {"damaged administrator's file",
       "http://a",
       "[USER]\r\n[USER]",
       {"http://a"},
       EState::kDamaged},
      {"a folder in its place", "http://a", "/", {"http://a"}, EState::kUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(m_perUser, ignored);
    fs::remove_all(machineFolder, ignored);
    if (c.user != nullptr) {
      fs::create_directories(m_perUser);
      std::ofstream(m_perUser / "conf.dat", std::ios::binary) << Conf(c.user);
    }
    if (c.machine != nullptr) {
      fs::create_directories(machineFolder);
      const std::string text = c.machine;
      if (text == "/") {
        fs::create_directory(machineFolder / "conf.dat");
      } else {
        std::ofstream(machineFolder / "conf.dat", std::ios::binary)
            << (text.find('[') == std::string::npos ? Conf(text) : text);
      }
    }
    ConfigStore store;
    SSettingsLoad load;
    store.Load(&load);
    EXPECT_EQ(store.m_serverUrls, c.expected);
    EXPECT_EQ(load.machine.state, c.machineState);
    // A search saves the user's list only.
    store.m_serverUrls = {"http://n"};
    store.Save();
    EXPECT_EQ(ReadAll(m_perUser / "conf.dat"), Conf("http://n"));
    if (c.machineState == EState::kDone) {
      EXPECT_EQ(ReadAll(machineFolder / "conf.dat"), Conf(c.machine));
    }
  }
  std::error_code ignored;
  fs::remove_all(machineFolder, ignored);
}

// The servers the installer recorded (its SERVERS property) come after the administrator's file,
// each once, for an installed copy only.
TEST_F(InstalledCopyTest, TheInstallersRecordedServersComeAfterTheAdministratorsFile) {
  const fs::path machineFolder = ToWide(MachineFolder());
  ASSERT_FALSE(fs::exists(machineFolder)) << "a test needs a machine without trevask's list";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\trevask", 0, nullptr, 0,
                            KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::wstring recorded =
      L"http://10.1.2.3/tarvolo;; ftp://10.1.2.5/ ;http://10.1.2.4/tarvolo";
  ASSERT_EQ(
      RegSetValueExW(key, L"Servers", 0, REG_SZ, reinterpret_cast<const BYTE*>(recorded.c_str()),
                     static_cast<DWORD>((recorded.size() + 1) * sizeof(wchar_t))),
      ERROR_SUCCESS);
  fs::create_directories(machineFolder);
  std::ofstream(machineFolder / "conf.dat", std::ios::binary)
      << Conf("http://10.1.2.4/tarvolo;http://10.1.2.9/tarvolo");
  fs::create_directories(m_perUser);
  std::ofstream(m_perUser / "conf.dat", std::ios::binary) << Conf("http://10.1.2.3/tarvolo");

  ConfigStore store;
  SSettingsLoad load;
  store.Load(&load);
  const std::vector<std::string> installed = store.m_serverUrls;
  SetModuleDirectoryForTesting("C:\\trevask\\");
  store.Load();
  const std::vector<std::string> portable = store.m_serverUrls;

  RegDeleteValueW(key, L"Servers");
  RegCloseKey(key);
  std::error_code ignored;
  fs::remove_all(machineFolder, ignored);
  EXPECT_EQ(installed,
            (std::vector<std::string>{"http://10.1.2.3/tarvolo", "http://10.1.2.4/tarvolo",
                                      "http://10.1.2.9/tarvolo"}));
  EXPECT_TRUE(portable.empty()) << "a copy elsewhere reads its own conf.dat only";
  // The record is read as the files are: an entry that is no server address is left out, named.
  ASSERT_EQ(load.skipped.size(), 1u);
  EXPECT_EQ(load.skipped[0].source, kMachineServersValueName);
  EXPECT_EQ(load.skipped[0].named, std::vector<std::string>{"ftp://10.1.2.5/"});
  EXPECT_EQ(load.skipped[0].count, 1u);
}

TEST(MakeOwnDirectoriesTest, MakesEveryMissingFolderDownToTheLast) {
  const fs::path top = fs::temp_directory_path() / L"trevask-folders-test";
  std::error_code ignored;
  // Removes what an interrupted run may have left, so that all three levels are really missing
  // when the first call is made.
  fs::remove_all(top, ignored);
  // The trailing separator gives the path the same form as the settings directories, and the
  // Chinese level shows that the UTF-8 text is converted properly.
  const std::string nested = ToUtf8((top / L"配置" / L"trevask").wstring()) + "\\";
  EXPECT_TRUE(MakeOwnDirectories(nested));
  EXPECT_TRUE(fs::is_directory(ToWide(nested)));
  EXPECT_TRUE(MakeOwnDirectories(nested)) << "a folder that exists is no failure";
  fs::remove_all(top, ignored);
}

}  // namespace
