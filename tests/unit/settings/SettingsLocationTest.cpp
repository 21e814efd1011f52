#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ConfigStore.h"
#include "ModuleDirectory.h"
#include "SettingsLocation.h"
#include "TestFiles.h"

namespace {

using Names = std::set<std::string>;

// Settings are per user only when the module directory equals the install directory exactly; a
// folder below it does not count. XDG_CONFIG_HOME is used when it is an absolute path, otherwise
// .config under the home directory. With neither at hand, even an installed copy falls back to its
// own directory and bPerUser is false.
TEST(SettingsLocation, InstalledCopyKeepsItPerUserEveryOtherBesideItself) {
  const std::string installed = "/usr/bin/";
  struct {
    const char* name;
    std::string module;
    const char* xdgConfigHome;
    const char* home;
    std::string directory;
    bool bPerUser;
  } const cases[] = {
      {"installed, XDG_CONFIG_HOME set", installed, "/home/u/cfg", "/home/u",
       "/home/u/cfg/trevask/", true},
      {"installed, XDG_CONFIG_HOME with slash", installed, "/home/u/cfg/", "/home/u",
       "/home/u/cfg/trevask/", true},
      {"installed, no XDG_CONFIG_HOME", installed, nullptr, "/home/u", "/home/u/.config/trevask/",
       true},
      {"installed, empty XDG_CONFIG_HOME", installed, "", "/home/u", "/home/u/.config/trevask/",
       true},
      {"installed, relative XDG_CONFIG_HOME", installed, "cfg", "/home/u",
       "/home/u/.config/trevask/", true},
      {"installed, no home at all", installed, nullptr, nullptr, installed, false},
      {"build tree", "/src/trevask/build/release/src/app/", "/home/u/cfg", "/home/u",
       "/src/trevask/build/release/src/app/", false},
      {"a copy elsewhere", "/opt/tools/", nullptr, "/home/u", "/opt/tools/", false},
      {"a folder below the install directory", "/usr/bin/x/", nullptr, "/home/u", "/usr/bin/x/",
       false},
      {"no executable path", "", nullptr, "/home/u", "", false},
  };
  for (const auto& c : cases) {
    const CSettingsLocation location =
        ChooseSettingsLocation(c.module, installed, c.xdgConfigHome, c.home);
    EXPECT_EQ(location.directory, c.directory) << c.name;
    EXPECT_EQ(location.bPerUser, c.bPerUser) << c.name;
  }
}

// An unset or empty variable stands for /etc/xdg, but one that holds only unusable entries gives
// no directory at all. For example, "rel::/b:" splits at the colons into rel, an empty entry, /b
// and another empty entry; only /b is absolute, so the result is /b/trevask/ alone.
TEST(SettingsLocation, MachineWideListOnlyForAnInstalledCopyInEachXdgConfigDir) {
  const std::string installed = "/usr/bin/";
  using Dirs = std::vector<std::string>;
  struct {
    const char* name;
    std::string module;
    const char* xdgConfigDirs;
    Dirs directories;
  } const cases[] = {
      {"unset", installed, nullptr, {"/etc/xdg/trevask/"}},
      {"empty", installed, "", {"/etc/xdg/trevask/"}},
      {"one", installed, "/opt/cfg", {"/opt/cfg/trevask/"}},
      {"in order, slashes once", installed, "/a/:/b", {"/a/trevask/", "/b/trevask/"}},
      {"relative and empty entries ignored", installed, "rel::/b:", {"/b/trevask/"}},
      {"nothing usable", installed, "rel", {}},
      {"a copy elsewhere", "/opt/tools/", "/a", {}},
      {"no executable path", "", "/a", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseMachineSettingsDirectories(c.module, installed, c.xdgConfigDirs), c.directories)
        << c.name;
  }
}

// An installed copy, acted by making the test's directory the install directory.
class InstalledCopyTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.Created());
    // Only bin is made here. The home, etc1 and etc2 folders stay absent until a test or a save
    // makes them, which lets the tests see who created what.
    ASSERT_EQ(::mkdir(m_dir.File("bin").c_str(), 0755), 0);
    // Both directories get the same text, including the final slash, because the copy counts as
    // installed only when the two match.
    SetModuleDirectoryForTesting(m_dir.File("bin/"));
    SetInstalledDirectoryForTesting(m_dir.File("bin/"));
    Set("XDG_CONFIG_HOME", m_dir.File("home/cfg"));
    // Two machine-wide folders, so that the first one found is seen to count.
    Set("XDG_CONFIG_DIRS", m_dir.File("etc1") + ":" + m_dir.File("etc2"));
  }
  // Also runs when a test has failed, so changed variables do not reach the next test. A variable
  // that was unset before is removed again rather than set to an empty text.
  void TearDown() override {
    for (const auto& [name, previous] : m_previous) {
      if (previous) {
        ::setenv(name.c_str(), previous->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    SetInstalledDirectoryForTesting("");
    ResetModuleDirectoryForTesting();
  }

  // Use it at most once per variable in a test: TearDown restores in the order of recording, so of
  // two records for one name the later, which holds the test's own value, would win.
  void Set(const std::string& name, const std::string& value) {
    const char* previous = ::getenv(name.c_str());
    // The old value is copied before setenv runs, since that call may invalidate the pointer from
    // getenv.
    m_previous.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  CTempDirectory m_dir;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_previous;
};

TEST_F(InstalledCopyTest, FirstSaveMakesTheUsersFolderAndNothingBesideTheProgram) {
  ConfigStore store;
  store.Load();
  EXPECT_TRUE(store.m_serverUrls.empty());
  EXPECT_EQ(ListDirectory(m_dir.Path()), Names{"bin"});

  const mode_t previousMask = ::umask(022);
  store.m_serverUrls = {"http://127.0.0.9/tarvolo"};
  store.Save();
  ::umask(previousMask);
  const std::string conf = m_dir.File("home/cfg/trevask/conf.dat");
  EXPECT_EQ(ReadFile(conf), "[USER]\r\nip=http://127.0.0.9/tarvolo\r\n[SYSTEM]\r\n");
  for (const char* folder : {"home/cfg", "home/cfg/trevask"}) {
    struct stat status {};
    ASSERT_EQ(::stat(m_dir.File(folder).c_str(), &status), 0) << folder;
    EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
  }
  EXPECT_EQ(ListDirectory(m_dir.File("home/cfg/trevask")), Names{"conf.dat"});
  EXPECT_EQ(ListDirectory(m_dir.File("bin")), Names());

  ConfigStore again;
  again.Load();
  EXPECT_EQ(again.m_serverUrls, std::vector<std::string>{"http://127.0.0.9/tarvolo"});
}

// A file where the folder should be: nothing is written, and nothing beside the program either.
TEST_F(InstalledCopyTest, UnmakeableFolderGetsNothing) {
  // home exists but home/cfg is a regular file, so the folder trevask cannot be made below it.
  ASSERT_EQ(::mkdir(m_dir.File("home").c_str(), 0755), 0);
  WriteFile(m_dir.File("home/cfg"), "file");
  ConfigStore store;
  store.m_serverUrls = {"a"};
  store.Save();
  EXPECT_EQ(ReadFile(m_dir.File("home/cfg")), "file");
  EXPECT_EQ(ListDirectory(m_dir.File("bin")), Names());
}

// Turns servers joined with semicolons into the exact text that a save writes, CR LF included, so
// that saved files can be compared byte for byte.
std::string Conf(const std::string& joined) {
  return "[USER]\r\nip=" + joined + "\r\n[SYSTEM]\r\n";
}

// The user's servers first as they are, then the administrator's that the user's list does not
// hold, each once; a machine-wide file that cannot be used adds nothing and holds nothing up.
TEST_F(InstalledCopyTest, RememberedServersAreTheUsersThenTheAdministrators) {
  using Urls = std::vector<std::string>;
  using EState = SFileState::EState;
  const std::string user = m_dir.File("home/cfg/trevask/conf.dat");
  const std::string first = m_dir.File("etc1/trevask/conf.dat");
  const std::string second = m_dir.File("etc2/trevask/conf.dat");
  struct {
    const char* name;
    const char* user;    // null: no file; "/": a directory in its place
    const char* first;   // the first machine-wide folder's file; null: none
    const char* second;  // the second one's
    Urls expected;
    EState machineState;
    std::string machinePath;
  } const cases[] = {
      {"user only",
       "http://a;http://b",
       nullptr,
       nullptr,
       {"http://a", "http://b"},
       EState::kMissing,
       ""},
      {"administrator only",
       nullptr,
       "http://x;http://y",
       nullptr,
       {"http://x", "http://y"},
       EState::kDone,
       first},
      {"both, overlapping",
       "http://b;http://a",
       "http://a;http://c;http://b;http://d",
       nullptr,
       {"http://b", "http://a", "http://c", "http://d"},
       EState::kDone,
       first},
      {"administrator's repeats listed once",
       "http://a",
       "http://c;http://c;http://a;http://c",
       nullptr,
       {"http://a", "http://c"},
       EState::kDone,
       first},
      {"user's own repeats kept",
       "http://a;http://a",
       "http://a",
       nullptr,
       {"http://a", "http://a"},
       EState::kDone,
       first},
      {"the first folder with a file counts",
       "http://a",
       nullptr,
       "http://z",
       {"http://a", "http://z"},
       EState::kDone,
       second},
      {"first folder's file wins",
       "http://a",
       "http://x",
       "http://z",
       {"http://a", "http://x"},
       EState::kDone,
       first},
      {"damaged machine file skipped",
       "http://a",
       "[USER]\r\n[USER]",
       "http://z",
       {"http://a"},
       EState::kDamaged,
       first},
      {"unreadable machine file skipped, the next folder not tried",
       "http://a",
       "/",
       "http://z",
       {"http://a"},
       EState::kUnreadable,
       first},
      {"damaged user file, administrator's still listed",
       "[USER]\r\n[USER]",
       "http://x",
       nullptr,
       {"http://x"},
       EState::kDone,
       first},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"home", "etc1", "etc2"})
      std::filesystem::remove_all(m_dir.File(folder));
    for (const auto& [path, content] :
         {std::pair{user, c.user}, std::pair{first, c.first}, std::pair{second, c.second}}) {
      if (content == nullptr) continue;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      const std::string text = content;
      if (text == "/") {
        std::filesystem::create_directory(path);
      } else {
        WriteFile(path, text.find('[') == std::string::npos ? Conf(text) : text);
      }
    }
    ConfigStore store;
    SSettingsLoad load;
    testing::internal::CaptureStderr();
    store.Load(&load);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(store.m_serverUrls, c.expected);
    EXPECT_EQ(load.machine.state, c.machineState);
    EXPECT_EQ(load.machine.path, c.machinePath);
  }
}

// A search saves the user's list only: the administrator's file is never written.
TEST_F(InstalledCopyTest, SaveNeverWritesTheMachineWideFile) {
  const std::string machine = m_dir.File("etc1/trevask/conf.dat");
  std::filesystem::create_directories(m_dir.File("etc1/trevask"));
  WriteFile(machine, Conf("http://x"));
  ConfigStore store;
  store.Load();
  store.m_serverUrls = {"http://n"};
  store.Save();
  EXPECT_EQ(ReadFile(machine), Conf("http://x"));
  EXPECT_EQ(ReadFile(m_dir.File("home/cfg/trevask/conf.dat")), Conf("http://n"));
  store.Load();
  EXPECT_EQ(store.m_serverUrls, (std::vector<std::string>{"http://n", "http://x"}));
}

}  // namespace
