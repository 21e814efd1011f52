#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ConfigStore.h"
#include "ModuleDirectory.h"
#include "SavedServers.h"
#include "TestFiles.h"

namespace {

using Urls = std::vector<std::string>;
using Names = std::set<std::string>;

// Serves as input for loads and as the exact output expected of a save of these two servers, so a
// change to the written format has to be made here too.
constexpr const char* kTwoServersFile =
    "[USER]\r\nip=http://192.168.1.10/tarvolo;http://192.168.1.20:81/tarvolo\r\n[SYSTEM]\r\n";

// Gives the permission bits without the file type, or 0 when the file cannot be examined. It
// follows symbolic links.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Every test keeps its conf.dat in a directory of its own.
class ConfigStoreTest : public testing::Test {
 protected:
  // The slash at the end is needed because the file name is put straight behind the directory. A
  // failed assertion here keeps the test's body from running.
  void SetUp() override {
    ASSERT_TRUE(m_dir.Created());
    SetModuleDirectoryForTesting(m_dir.Path() + "/");
  }
  // Runs before m_dir is destroyed, and also after a failed assertion, so the next test meets
  // neither this one's global store nor a path to a removed folder.
  void TearDown() override {
    DestroyConfigStore();
    ResetModuleDirectoryForTesting();
  }

  std::string ConfPath() const { return m_dir.File("conf.dat"); }

  Urls LoadQuietly() {
    ConfigStore store;
    store.m_serverUrls = {"stale"};
    testing::internal::CaptureStderr();
    store.Load();
    testing::internal::GetCapturedStderr();
    return store.m_serverUrls;
  }

  // Saves two servers in a child process whose files may hold 12 bytes at most, so that the write
  // fails part-way; SIGXFSZ ends the child (a crash) or is ignored (a failed write). Answers the
  // child's wait status.
  static int SaveWithFileSizeLimit(bool crash) {
    const pid_t child = ::fork();
    // With glibc, -1 reads neither as a normal exit nor as death by a signal, so the callers'
    // assertions on the status fail as they should.
    if (child < 0) return -1;
    // The limit, the mask and the signal setting touch the child alone. It leaves through _exit,
    // which skips the destructors and the output buffers copied from the parent.
    if (child == 0) {
      ::signal(SIGXFSZ, crash ? SIG_DFL : SIG_IGN);
      ::umask(022);
      // Soft and hard limit in bytes. The content to be saved is longer: its first 12 bytes are
      // "[USER]", CR, LF, "ip=" and the "h" of the first URL.
      const rlimit limit{12, 12};
      // Exit code 2 marks a limit that could not be set; the caller expects 0 and so does not
      // mistake an unlimited save for a limited one.
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
      ConfigStore store;
      store.m_serverUrls = {"http://10.0.0.1/tarvolo", "http://10.0.0.2/tarvolo"};
      store.Save();
      ::_exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child ? status : -1;
  }

  // Built anew for each test, since the framework makes a new fixture object every time.
  CTempDirectory m_dir;
};

TEST_F(ConfigStoreTest, LoadTakesFirstPlainIpOfUser) {
  struct {
    const char* name;
    const char* content;
    Urls expected;
  } const cases[] = {
      {"two servers",
       kTwoServersFile,
       {"http://192.168.1.10/tarvolo", "http://192.168.1.20:81/tarvolo"}},
      {"empty value", "[USER]\r\nip=\r\n", {}},
      {"only separators", "[USER]\nip=;;;\n", {}},
      {"empty pieces vanish", "[USER]\nip=;;http://a;;http://b;\n", {"http://a", "http://b"}},
      {"blanks around the pieces ignored",
       "[USER]\nip= http://a ; http://b\n",
       {"http://a", "http://b"}},
      {"first ip counts", "[USER]\nip=http://a\nip=http://b\n", {"http://a"}},
      {"key case", "[USER]\nIP=http://a\n", {}},
      {"section case", "[user]\nip=http://a\n", {}},
      {"other section", "[SYSTEM]\nip=http://a\n", {}},
      {"bracketed value", "[USER]\nip=[http://a;http://b]\n", {}},
      {"bracketed then plain", "[USER]\nip=[http://a]\nip=http://b\n", {"http://b"}},
      {"caret escapes decoded",
       "[USER]\nip=http://a^Jb;http://c^^\n",
       {"http://a\nb", "http://c^"}},
      {"no USER", "[SYSTEM]\n", {}},
      {"parse error", "[USER]\nip=http://a\n[USER]\n", {}},
      {"byte-order mark", "\xEF\xBB\xBF[USER]\r\nip=http://a\r\n", {}},
  };
  for (const auto& c : cases) {
    WriteFile(ConfPath(), c.content);
    EXPECT_EQ(LoadQuietly(), c.expected) << c.name;
  }
}

// A list written by hand: blanks around each entry and after "ip=" are ignored (the programs
// never write them); an entry that is no http:// server address is left out and reported with
// its file, in the list's order; only the first "ip=" line counts, as the parser has it. A list of
// thousands of such entries is reported by its first kMostSkippedNamed and a count.
TEST_F(ConfigStoreTest, HandWrittenListsAreReadTolerantlyAndSkippedEntriesReported) {
  Urls junk;
  std::string junkList;
  for (int i = 0; i < 5000; ++i) {
    junk.push_back("junk" + std::to_string(i));
    junkList += junk.back() + ";";
  }
  const Urls firstJunk(junk.begin(), junk.begin() + kMostSkippedNamed);
  struct {
    const char* name;
    std::string lines;  // after [USER]
    Urls expected;
    Urls named;
    std::size_t count;
  } const cases[] = {
      {"a blank after the separator", "ip=http://a; http://b", {"http://a", "http://b"}, {}, 0},
      {"a blank after ip=", "ip= http://a", {"http://a"}, {}, 0},
      {"blanks and tabs around every entry",
       "ip=\t http://a \t;  http://b\t",
       {"http://a", "http://b"},
       {},
       0},
      {"an entry of blanks is an empty one",
       "ip=http://a; \t ;http://b",
       {"http://a", "http://b"},
       {},
       0},
      {"no http:// server addresses",
       "ip=ftp://x; 10.0.0.1 ;http://a;HTTP://b;https://c;[d]",
       {"http://a"},
       {"ftp://x", "10.0.0.1", "HTTP://b", "https://c", "[d]"},
       5},
      {"a second ip= line does not count", "ip=ftp://x\nip=http://a", {}, {"ftp://x"}, 1},
      {"nor after a good one", "ip=http://a\nip=ftp://x;http://b", {"http://a"}, {}, 0},
      {"thousands of such entries", "ip=" + junkList + "http://a", {"http://a"}, firstJunk, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(ConfPath(), "[USER]\r\n" + c.lines + "\r\n[SYSTEM]\r\n");
    ConfigStore store;
    SSettingsLoad load;
    testing::internal::CaptureStderr();
    store.Load(&load);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the store shows nothing itself";
    EXPECT_EQ(store.m_serverUrls, c.expected);
    EXPECT_EQ(load.user.state, SFileState::EState::kDone);
    if (c.count == 0) {
      EXPECT_TRUE(load.skipped.empty());
      continue;
    }
    ASSERT_EQ(load.skipped.size(), 1u);
    EXPECT_EQ(load.skipped[0].source, ConfPath());
    EXPECT_EQ(load.skipped[0].named, c.named);
    EXPECT_EQ(load.skipped[0].count, c.count);
  }
}

TEST_F(ConfigStoreTest, LoadWithoutFileGivesEmptyList) {
  EXPECT_EQ(LoadQuietly(), Urls());
  // Loading must not create the file it looked for.
  EXPECT_EQ(ListDirectory(m_dir.Path()), Names());
}

// What came of a load, for each program to show as it decides: missing told apart from there
// but unusable, with the file's path and the cause. The store itself prints nothing.
TEST_F(ConfigStoreTest, LoadSaysWhatCameOfTheFile) {
  using EState = SFileState::EState;
  struct {
    const char* name;
    std::function<void()> arrange;
    EState state;
    const char* cause;
    std::size_t line;
  } const cases[] = {
      {"missing", [] {}, EState::kMissing, "No such file or directory", 0},
      {"empty", [&] { WriteFile(ConfPath(), ""); }, EState::kDone, "", 0},
      {"two servers", [&] { WriteFile(ConfPath(), kTwoServersFile); }, EState::kDone, "", 0},
      {"a directory", [&] { std::filesystem::create_directory(ConfPath()); }, EState::kUnreadable,
       "Is a directory", 0},
      {"damaged", [&] { WriteFile(ConfPath(), "[USER]\r\nip=a\r\n\r\n[USER]\r\n"); },
       EState::kDamaged, "", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(ConfPath());
    c.arrange();
    ConfigStore store;
    SSettingsLoad load;
    testing::internal::CaptureStderr();
    store.Load(&load);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(load.user.state, c.state);
    EXPECT_EQ(load.user.path, ConfPath());
    EXPECT_EQ(load.user.cause, c.cause);
    EXPECT_EQ(load.user.line, c.line);
    EXPECT_EQ(load.machine.state, EState::kMissing) << "a copy that is not installed has none";
    EXPECT_EQ(load.machine.path, "");
  }
}

// --config: another file is read and written, and no folder is made for it.
TEST_F(ConfigStoreTest, UseFileReadsAndWritesThatFileOnly) {
  const std::string other = m_dir.File("other.dat");
  WriteFile(other, kTwoServersFile);
  ConfigStore store;
  store.UseFile(other);
  SSettingsLoad load;
  store.Load(&load);
  EXPECT_EQ(load.user.path, other);
  EXPECT_EQ(store.m_serverUrls.size(), 2u);
  store.m_serverUrls = {"http://10.0.0.5/tarvolo"};
  store.Save();
  EXPECT_EQ(store.LastSave().state, SFileState::EState::kDone);
  EXPECT_EQ(ReadFile(other), "[USER]\r\nip=http://10.0.0.5/tarvolo\r\n[SYSTEM]\r\n");
  EXPECT_EQ(ListDirectory(m_dir.Path()), Names{"other.dat"});

  store.UseFile(m_dir.File("absent/conf.dat"));
  store.Save();
  EXPECT_EQ(store.LastSave().state, SFileState::EState::kNotWritten);
  EXPECT_EQ(store.LastSave().path, m_dir.File("absent/conf.dat"));
  EXPECT_EQ(ListDirectory(m_dir.Path()), Names{"other.dat"});
}

TEST_F(ConfigStoreTest, CreateLoadsAndDestroyForgets) {
  WriteFile(ConfPath(), kTwoServersFile);
  EXPECT_EQ(GetConfigStore(), nullptr);
  CreateConfigStore();
  ASSERT_NE(GetConfigStore(), nullptr);
  EXPECT_EQ(GetConfigStore(), g_pConfig);
  EXPECT_EQ(g_pConfig->m_serverUrls.size(), 2u);
  DestroyConfigStore();
  EXPECT_EQ(g_pConfig, nullptr);
  DestroyConfigStore();
  EXPECT_EQ(GetConfigStore(), nullptr);
}

// Values are joined with semicolons and written as they are, without escaping: "a;b", "c^J" and an
// empty string give "a;b;c^J;", where the last semicolon stands before the empty piece.
TEST_F(ConfigStoreTest, SaveWritesExactlyThreeCrLfLines) {
  struct {
    Urls urls;
    const char* bytes;
  } const cases[] = {
      {{}, "[USER]\r\nip=\r\n[SYSTEM]\r\n"},
      {{"http://10.0.0.5/tarvolo"}, "[USER]\r\nip=http://10.0.0.5/tarvolo\r\n[SYSTEM]\r\n"},
      {{"http://192.168.1.10/tarvolo", "http://192.168.1.20:81/tarvolo"}, kTwoServersFile},
      {{"a;b", "c^J", ""}, "[USER]\r\nip=a;b;c^J;\r\n[SYSTEM]\r\n"},
  };
  // Starts from a longer file: nothing of it may remain behind the new content.
  WriteFile(ConfPath(), std::string(4096, 'x'));
  // The cases run over the same file, so each save also has to replace the content of the one
  // before.
  for (const auto& c : cases) {
    SaveServers(c.urls);
    EXPECT_EQ(ReadFile(ConfPath()), c.bytes);
    EXPECT_EQ(ListDirectory(m_dir.Path()), Names{"conf.dat"});
  }
}

TEST_F(ConfigStoreTest, SaveThenLoad) {
  struct {
    Urls saved;
    Urls loaded;
  } const cases[] = {
      {{}, {}},
      {{"http://10.0.0.5/tarvolo"}, {"http://10.0.0.5/tarvolo"}},
      {{"http://10.0.0.1/tarvolo", "http://10.0.0.1:81/tarvolo", "http://10.0.0.2/tarvolo"},
       {"http://10.0.0.1/tarvolo", "http://10.0.0.1:81/tarvolo", "http://10.0.0.2/tarvolo"}},
      {{"http://a;http://b", "", "http://c"}, {"http://a", "http://b", "http://c"}},
      {{"http://a^Jb", "http://c^^"}, {"http://a\nb", "http://c^"}},
      {{"[http://a", "http://b]"}, {}},
  };
  for (const auto& c : cases) {
    SaveServers(c.saved);
    EXPECT_EQ(LoadQuietly(), c.loaded);
  }
}

TEST_F(ConfigStoreTest, NewFileTakesUmaskAndOldFileKeepsItsMode) {
  const mode_t previousMask = ::umask(022);
  SaveServers({"a"});
  EXPECT_EQ(ModeOf(ConfPath()), 0644u);
  ::umask(previousMask);

  ASSERT_EQ(::chmod(ConfPath().c_str(), 0640), 0);
  SaveServers({"http://b"});
  EXPECT_EQ(ModeOf(ConfPath()), 0640u);
  EXPECT_EQ(LoadQuietly(), Urls{"http://b"});
}

TEST_F(ConfigStoreTest, ReadOnlyFileStaysAsItWas) {
  WriteFile(ConfPath(), kTwoServersFile);
  // The folder stays writable, so replacing the file by a rename would work. That it does not
  // happen shows that the file's own write permission is respected.
  ASSERT_EQ(::chmod(ConfPath().c_str(), 0444), 0);
  SaveServers({"http://10.0.0.9/tarvolo"});
  EXPECT_EQ(ReadFile(ConfPath()), kTwoServersFile);
  EXPECT_EQ(ModeOf(ConfPath()), 0444u);
  EXPECT_EQ(ListDirectory(m_dir.Path()), Names{"conf.dat"});
}

// Root may write into any directory, so the unwritable directories here are ones that no one can
// create a file in: one that does not exist, and one whose path runs through a regular file.
TEST_F(ConfigStoreTest, UnwritableDirectoryGetsNothing) {
  WriteFile(m_dir.File("plain"), "file");
  for (const char* directory : {"plain/", "absent/"}) {
    SetModuleDirectoryForTesting(m_dir.File(directory));
    ConfigStore store;
    store.m_serverUrls = {"a"};
    store.Save();
    EXPECT_EQ(store.LastSave().state, SFileState::EState::kNotWritten) << directory;
    EXPECT_EQ(store.LastSave().path, m_dir.File(directory) + "conf.dat");
    EXPECT_EQ(ListDirectory(m_dir.Path()), Names{"plain"}) << directory;
    EXPECT_EQ(ReadFile(m_dir.File("plain")), "file");
  }
}

// The save must neither put a file inside the directory nor leave a temporary one beside it, hence
// the two listings. Loading afterwards still works and gives an empty list.
TEST_F(ConfigStoreTest, DirectoryNamedConfDatIsLeftAlone) {
  ASSERT_EQ(::mkdir(ConfPath().c_str(), 0755), 0);
  SaveServers({"a"});
  EXPECT_TRUE(std::filesystem::is_directory(ConfPath()));
  EXPECT_EQ(ListDirectory(ConfPath()), Names());
  EXPECT_EQ(ListDirectory(m_dir.Path()), Names{"conf.dat"});
  EXPECT_EQ(LoadQuietly(), Urls());
}

// Renaming a new file onto conf.dat would replace the link itself and leave real.dat with its old
// content, so the save has to work on the file the link leads to. The link's text is relative and
// is resolved from the link's own folder.
TEST_F(ConfigStoreTest, SymbolicLinkStaysLink) {
  WriteFile(m_dir.File("real.dat"), kTwoServersFile);
  ASSERT_EQ(::symlink("real.dat", ConfPath().c_str()), 0);
  SaveServers({"a"});
  EXPECT_TRUE(std::filesystem::is_symlink(ConfPath()));
  EXPECT_EQ(ReadFile(m_dir.File("real.dat")), "[USER]\r\nip=a\r\n[SYSTEM]\r\n");
  EXPECT_EQ(ListDirectory(m_dir.Path()), (Names{"conf.dat", "real.dat"}));
}

// A link whose target is missing: the target is created through it, in the target's directory,
// with no temporary file left there or beside the link.
TEST_F(ConfigStoreTest, DanglingSymbolicLinkGetsItsTarget) {
  ASSERT_EQ(::mkdir(m_dir.File("sub").c_str(), 0755), 0);
  struct {
    const char* name;
    std::string linkText;
    std::string target;
  } const cases[] = {
      {"same directory", "real.dat", m_dir.File("real.dat")},
      {"other directory", "sub/real.dat", m_dir.File("sub/real.dat")},
      {"absolute", m_dir.File("sub/abs.dat"), m_dir.File("sub/abs.dat")},
      {"through a second link", "second", m_dir.File("sub/chained.dat")},
  };
  ASSERT_EQ(::symlink("sub/chained.dat", m_dir.File("second").c_str()), 0);
  for (const auto& c : cases) {
    ASSERT_EQ(::symlink(c.linkText.c_str(), ConfPath().c_str()), 0) << c.name;
    SaveServers({"http://a"});
    EXPECT_TRUE(std::filesystem::is_symlink(ConfPath())) << c.name;
    EXPECT_EQ(ReadFile(c.target), "[USER]\r\nip=http://a\r\n[SYSTEM]\r\n") << c.name;
    EXPECT_EQ(LoadQuietly(), Urls{"http://a"}) << c.name;
    std::filesystem::remove(c.target);
    std::filesystem::remove(ConfPath());
    EXPECT_EQ(ListDirectory(m_dir.Path()), (Names{"second", "sub"})) << c.name;
    EXPECT_EQ(ListDirectory(m_dir.File("sub")), Names()) << c.name;
  }
}

// A link to a missing file in a missing directory, or a loop of links, gets nothing.
TEST_F(ConfigStoreTest, UnusableSymbolicLinkGetsNothing) {
  // The first link has no folder to create its target in, the second leads to itself and cannot be
  // resolved. The folder "absent" must not appear in the listing.
  ASSERT_EQ(::symlink("absent/real.dat", ConfPath().c_str()), 0);
  ASSERT_EQ(::symlink("loop", m_dir.File("loop").c_str()), 0);
  SaveServers({"a"});
  EXPECT_EQ(ListDirectory(m_dir.Path()), (Names{"conf.dat", "loop"}));
  std::filesystem::remove(ConfPath());
  ASSERT_EQ(::symlink("loop", ConfPath().c_str()), 0);
  SaveServers({"a"});
  EXPECT_EQ(ListDirectory(m_dir.Path()), (Names{"conf.dat", "loop"}));
}

// A process killed in the middle of the write (the file size limit's signal, not ignored) leaves
// its temporary file behind: it must be readable by its owner only, whatever the old file's mode.
TEST_F(ConfigStoreTest, CrashLeavesTemporaryFileOwnerOnly) {
  WriteFile(ConfPath(), kTwoServersFile);
  // The child's mask of 022 and this old mode would both lead to 0644, so the 0600 expected below
  // can come from neither.
  ASSERT_EQ(::chmod(ConfPath().c_str(), 0644), 0);
  const int status = SaveWithFileSizeLimit(true);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
  EXPECT_EQ(ReadFile(ConfPath()), kTwoServersFile);
  // Two names are expected, conf.dat and one temporary file, whose exact name is not fixed; it
  // only has to begin with "conf.dat.".
  const Names names = ListDirectory(m_dir.Path());
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) {
    if (name == "conf.dat") continue;
    EXPECT_EQ(name.rfind("conf.dat.", 0), 0u) << name;
    EXPECT_EQ(ModeOf(m_dir.File(name)), 0600u) << name;
  }
}

// The write stops part-way: a file size limit in a child process makes it fail after a few bytes.
TEST_F(ConfigStoreTest, FailedWriteLeavesOldFileWhole) {
  WriteFile(ConfPath(), kTwoServersFile);
  // With the signal ignored, the write that passes the limit returns an error and the child lives
  // on. Save then has to remove its temporary file. Exit code 0 says only that the child reached
  // its end, not that the save succeeded.
  const int status = SaveWithFileSizeLimit(false);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(ReadFile(ConfPath()), kTwoServersFile);
  EXPECT_EQ(ListDirectory(m_dir.Path()), Names{"conf.dat"});
}

TEST_F(ConfigStoreTest, EmptyModuleDirectoryMeansCurrentDirectory) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(m_dir.Path());
  SetModuleDirectoryForTesting("");
  SaveServers({"http://a"});
  const Urls loaded = LoadQuietly();
  std::filesystem::current_path(previous);
  EXPECT_EQ(ReadFile(ConfPath()), "[USER]\r\nip=http://a\r\n[SYSTEM]\r\n");
  EXPECT_EQ(loaded, Urls{"http://a"});
}

// Does not use the fixture, which would set another directory. Joining an empty path to the parent
// adds the closing slash, and the comparison needs it, because paths with and without that slash
// are not equal.
TEST(GetModuleDirectory, IsTheExecutablesDirectoryWithSlash) {
  ResetModuleDirectoryForTesting();
  const std::string directory = GetModuleDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), '/');
  EXPECT_EQ(std::filesystem::path(directory),
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "");
}

}  // namespace
