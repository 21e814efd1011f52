// Saves as an ordinary user, where folder permissions count (root writes into any folder). Run
// through AsOrdinaryUser.sh, which drops to nobody when started as root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "ConfigStore.h"
#include "ModuleDirectoryForTesting.h"
#include "TestFiles.h"

namespace {

using Names = std::set<std::string>;

// The content before a save and the content expected after it. The cases below hold these same
// pointers, so a case can be recognised by comparing addresses.
constexpr const char* kOldFile = "[USER]\r\nip=http://192.168.1.10/tarvolo\r\n[SYSTEM]\r\n";
constexpr const char* kNewFile = "[USER]\r\nip=http://10.0.0.9/tarvolo\r\n[SYSTEM]\r\n";

// Answers 0 when the file cannot be examined, for instance when it is missing. Comparing the
// number before and after a save tells a rewritten file from a replaced one, which equal content
// could not.
ino_t InodeOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(ConfigStoreAsUser, FolderDecidesBetweenAtomicReplaceAndInPlace) {
  ASSERT_NE(::geteuid(), 0u) << "root ignores folder permissions: run through AsOrdinaryUser.sh";
  struct {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;  // 0: no conf.dat
    const char* expected;
    // Whether conf.dat keeps its inode. The case without a file leaves the loop before this is
    // looked at.
    bool bSameFile;
  } const cases[] = {
      {"writable folder: a new file replaces the old", 0755, 0644, kNewFile, false},
      {"read-only folder, writable file: rewritten in place", 0555, 0644, kNewFile, true},
      {"read-only folder, read-only file: left alone", 0555, 0444, kOldFile, true},
      {"read-only folder, no file: nothing made", 0555, 0, nullptr, true},
  };
  for (const auto& c : cases) {
    CTempDirectory dir;
    ASSERT_TRUE(dir.Created());
    const std::string conf = dir.File("conf.dat");
    // The file is written first and its mode set afterwards, since a mode of 0444 would keep this
    // user from writing the old content.
    if (c.fileMode != 0) {
      WriteFile(conf, kOldFile);
      ASSERT_EQ(::chmod(conf.c_str(), c.fileMode), 0);
    }
    const ino_t before = InodeOf(conf);
    // The folder is closed only once conf.dat is in it: with 0555 no file can be created there.
    ASSERT_EQ(::chmod(dir.Path().c_str(), c.folderMode), 0);
    SetModuleDirectoryForTesting(dir.Path() + "/");

    ConfigStore store;
    store.m_serverUrls = {"http://10.0.0.9/tarvolo"};
    store.Save();
    // Compares pointers, not text: a save counts as done just in the cases that expect kNewFile,
    // so the two that change nothing must report another state.
    EXPECT_EQ(store.LastSave().state == SSettingsFileState::EState::kDone, c.expected == kNewFile)
        << c.name;

    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);  // so that the folder can be removed
    ResetModuleDirectoryForTesting();
    if (c.expected == nullptr) {
      EXPECT_EQ(ListDirectory(dir.Path()), Names()) << c.name;
      continue;
    }
    EXPECT_EQ(ReadFile(conf), c.expected) << c.name;
    // A replacement is made while the old file still holds its inode, so its number must differ;
    // writing in place keeps the number.
    EXPECT_EQ(InodeOf(conf) == before, c.bSameFile) << c.name;
    EXPECT_EQ(ListDirectory(dir.Path()), Names{"conf.dat"}) << c.name;
    struct stat status {};
    ASSERT_EQ(::stat(conf.c_str(), &status), 0);
    // The mask drops the file type bits. For the replaced file this shows that the new one has the
    // old one's mode.
    EXPECT_EQ(status.st_mode & 07777, c.fileMode) << c.name;
  }
}

// A conf.dat that is there but that this user may not read is told apart from a missing one.
TEST(ConfigStoreAsUser, UnreadableFileIsNoMissingOne) {
  ASSERT_NE(::geteuid(), 0u) << "root reads any file: run through AsOrdinaryUser.sh";
  CTempDirectory dir;
  ASSERT_TRUE(dir.Created());
  const std::string conf = dir.File("conf.dat");
  WriteFile(conf, kOldFile);
  // Mode 0 still lets the file be found in its folder, but opening it fails for its owner too,
  // which separates this from a missing file.
  ASSERT_EQ(::chmod(conf.c_str(), 0), 0);
  SetModuleDirectoryForTesting(dir.Path() + "/");
  ConfigStore store;
  SSettingsLoad load;
  store.Load(&load);
  ResetModuleDirectoryForTesting();
  EXPECT_TRUE(store.m_serverUrls.empty());
  EXPECT_EQ(load.user.state, SSettingsFileState::EState::kUnreadable);
  // The path is reported although nothing could be read, so that a message can name the file.
  EXPECT_EQ(load.user.path, conf);
  EXPECT_EQ(load.user.cause, "Permission denied");
}

}  // namespace
