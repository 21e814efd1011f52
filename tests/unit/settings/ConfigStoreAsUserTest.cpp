// Saves as an ordinary user, where folder permissions count (root writes into any folder). Run
// through AsOrdinaryUser.sh, which drops to nobody when started as root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "ConfigStore.h"
#include "ModuleDirectory.h"
#include "SDOMDoc.h"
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
    if (c.fileMode != 0) {
      WriteFile(conf, kOldFile);
      ASSERT_EQ(::chmod(conf.c_str(), c.fileMode), 0);
    }
    const ino_t before = InodeOf(conf);
    ASSERT_EQ(::chmod(dir.Path().c_str(), c.folderMode), 0);
    SetModuleDirectoryForTesting(dir.Path() + "/");

    ConfigStore store;
    store.m_serverUrls = {"http://10.0.0.9/tarvolo"};
    store.Save();
    EXPECT_EQ(store.LastSave().state == SFileState::EState::kDone, c.expected == kNewFile)
        << c.name;

    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);  // so that the folder can be removed
    ResetModuleDirectoryForTesting();
    if (c.expected == nullptr) {
      EXPECT_EQ(ListDirectory(dir.Path()), Names()) << c.name;
      continue;
    }
    EXPECT_EQ(ReadFile(conf), c.expected) << c.name;
    EXPECT_EQ(InodeOf(conf) == before, c.bSameFile) << c.name;
    EXPECT_EQ(ListDirectory(dir.Path()), Names{"conf.dat"}) << c.name;
    struct stat status {};
    ASSERT_EQ(::stat(conf.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.fileMode) << c.name;
  }
}

// One account of a file that failed, the same from the file calls through the parser to the
// store's report: missing, unreadable with the system's cause (a conf.dat this user may not read
// is no missing one), or damaged at its line. Each layer adds only what it found itself.
TEST(ConfigStoreAsUser, EachLayerTellsTheSameFailure) {
  ASSERT_NE(::geteuid(), 0u) << "root reads any file: run through AsOrdinaryUser.sh";
  using EState = SFileState::EState;
  struct {
    const char* name;
    const char* content;  // null: no file; empty: a directory in its place
    mode_t mode;
    EState opened;  // what the file calls say
    EState loaded;  // what the parser and the store say
    const char* cause;
    std::size_t line;
  } const cases[] = {
      {"missing", nullptr, 0, EState::kMissing, EState::kMissing, "No such file or directory", 0},
      {"unreadable", kOldFile, 0, EState::kUnreadable, EState::kUnreadable, "Permission denied", 0},
      {"a directory", "", 0755, EState::kUnreadable, EState::kUnreadable, "Is a directory", 0},
      {"damaged", "[USER]\r\nip=a\r\n[USER]\r\n", 0644, EState::kDone, EState::kDamaged, "", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTempDirectory dir;
    ASSERT_TRUE(dir.Created());
    const std::string conf = dir.File("conf.dat");
    if (c.content != nullptr && c.content[0] == '\0') {
      ASSERT_EQ(::mkdir(conf.c_str(), c.mode), 0);
    } else if (c.content != nullptr) {
      WriteFile(conf, c.content);
      ASSERT_EQ(::chmod(conf.c_str(), c.mode), 0);
    }

    SFileState opened;
    const int fd = OpenRegularFileForReading(conf.c_str(), opened);
    EXPECT_EQ(fd >= 0, c.opened == EState::kDone);
    if (fd >= 0) CloseFile(fd);
    EXPECT_EQ(opened.state, c.opened);
    EXPECT_EQ(opened.path, conf);
    EXPECT_EQ(opened.cause, c.cause);

    SDOMDoc doc;
    SFileState parsed;
    EXPECT_FALSE(doc.LoadFile(conf.c_str(), &parsed));
    SetModuleDirectoryForTesting(dir.Path() + "/");
    ConfigStore store;
    store.m_serverUrls = {"stale"};
    SSettingsLoad load;
    store.Load(&load);
    ResetModuleDirectoryForTesting();
    EXPECT_TRUE(store.m_serverUrls.empty());
    for (const SFileState& state : {parsed, load.user}) {
      EXPECT_EQ(state.state, c.loaded);
      EXPECT_EQ(state.path, conf);
      EXPECT_EQ(state.cause, c.cause);
      EXPECT_EQ(state.line, c.line);
    }
  }
}

}  // namespace
