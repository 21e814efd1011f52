#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "ConfigStore.h"
#include "ModuleDirectoryForTesting.h"
#include "SettingsLocation.h"
#include "TestFiles.h"

namespace {

using Names = std::set<std::string>;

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

// An installed copy, acted by making the test's directory the install directory.
class InstalledCopyTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.Created());
    ASSERT_EQ(::mkdir(m_dir.File("bin").c_str(), 0755), 0);
    SetModuleDirectoryForTesting(m_dir.File("bin/"));
    SetInstalledDirectoryForTesting(m_dir.File("bin/"));
    if (const char* previous = ::getenv("XDG_CONFIG_HOME")) m_previousXdg = previous;
    ::setenv("XDG_CONFIG_HOME", m_dir.File("home/cfg").c_str(), 1);
  }
  void TearDown() override {
    if (m_previousXdg) {
      ::setenv("XDG_CONFIG_HOME", m_previousXdg->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    SetInstalledDirectoryForTesting("");
    ResetModuleDirectoryForTesting();
  }

  CTempDirectory m_dir;
  std::optional<std::string> m_previousXdg;
};

TEST_F(InstalledCopyTest, FirstSaveMakesTheUsersFolderAndNothingBesideTheProgram) {
  ConfigStore store;
  testing::internal::CaptureStderr();  // the parser's line about the missing file
  EXPECT_TRUE(store.Load());
  testing::internal::GetCapturedStderr();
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
  ASSERT_EQ(::mkdir(m_dir.File("home").c_str(), 0755), 0);
  WriteFile(m_dir.File("home/cfg"), "file");
  ConfigStore store;
  store.m_serverUrls = {"a"};
  store.Save();
  EXPECT_EQ(ReadFile(m_dir.File("home/cfg")), "file");
  EXPECT_EQ(ListDirectory(m_dir.File("bin")), Names());
}

}  // namespace
