// conf.dat on Windows: beside the .exe, written whole or not at all, through wide paths.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FileAccess.h"
#include "ModuleDirectory.h"
#include "SavedServers.h"
#include "TestFiles.h"
#include "WideText.h"

namespace {

const std::vector<std::string> kServers = {"http://10.1.2.3/tarvolo", "http://10.1.2.4:81/tarvolo"};
// The exact bytes a save of kServers must give: CRLF line ends, the addresses joined by
// semicolons, and a [SYSTEM] section with nothing in it.
const std::string kServersFile =
    "[USER]\r\nip=http://10.1.2.3/tarvolo;http://10.1.2.4:81/tarvolo\r\n[SYSTEM]\r\n";

// Goes through UTF-16 because on Windows a path built from a narrow string is read in the active
// code page, which need not be UTF-8.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(ToWide(utf8));
}

// The whole file, or empty; through the wide path.
std::string ReadWide(const std::filesystem::path& path) {
  // Binary mode keeps the CRLF pairs, which a text-mode read would turn into bare line feeds and
  // so hide from the comparisons.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Gives each test a folder of its own and points the module directory there, so that conf.dat is
// read and written inside it. The override outlives a test unless it is reset, hence TearDown.
class SettingsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_temp.Created());
    // A folder whose name only the wide API can spell.
    m_folder = m_temp.Path() + "\\服务器 配置\\";
    ASSERT_TRUE(std::filesystem::create_directory(PathOf(m_folder)));
    SetModuleDirectoryForTesting(m_folder);
  }
  void TearDown() override { ResetModuleDirectoryForTesting(); }

  // m_folder ends in a separator, so a name is simply appended, and an empty name gives the folder
  // itself.
  std::filesystem::path File(const std::string& name) const { return PathOf(m_folder + name); }
  // The order of a directory listing is unspecified; the tests compare against a single name, so
  // it does not matter to them.
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(File(""))) {
      names.push_back(ToUtf8(entry.path().filename().wstring()));
    }
    return names;
  }

  CTempDirectory m_temp;
  std::string m_folder;
};

TEST_F(SettingsFileTest, SavedAndLoadedThroughAFolderNamedInChinese) {
  SaveServers(kServers);
  EXPECT_EQ(ReadWide(File("conf.dat")), kServersFile);
  EXPECT_EQ(SavedServers(), kServers);
}

TEST_F(SettingsFileTest, ASaveReplacesTheWholeFileAndLeavesNothingElse) {
  {
    // The old content, over 5000 bytes, is much longer than the new, so a save that wrote over it
    // without truncating would leave a tail of x's. The block closes the stream before the save
    // begins.
    std::ofstream old(File("conf.dat"), std::ios::binary);
    old << "[USER]\r\nip=" << std::string(5000, 'x') << "\r\n[SYSTEM]\r\n";
  }
  SaveServers(kServers);
  EXPECT_EQ(ReadWide(File("conf.dat")), kServersFile);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"conf.dat"});
}

TEST_F(SettingsFileTest, AReadOnlyFileOrAFolderInItsPlaceIsLeftAsItIs) {
  SaveServers({"http://10.0.0.1/tarvolo"});
  const std::string before = ReadWide(File("conf.dat"));
  ASSERT_TRUE(::SetFileAttributesW(File("conf.dat").c_str(), FILE_ATTRIBUTE_READONLY));
  SaveServers(kServers);
  EXPECT_EQ(ReadWide(File("conf.dat")), before);
  // DeleteFile refuses a read-only file, so the attribute is cleared before the file gives way to
  // a folder of the same name.
  ASSERT_TRUE(::SetFileAttributesW(File("conf.dat").c_str(), FILE_ATTRIBUTE_NORMAL));

  std::filesystem::remove(File("conf.dat"));
  std::filesystem::create_directory(File("conf.dat"));
  SaveServers(kServers);
  EXPECT_TRUE(std::filesystem::is_directory(File("conf.dat")));
  EXPECT_TRUE(SavedServers().empty());
}

// Another program's handle on conf.dat, as an indexer or a virus scanner holds one for a moment:
// it lets others read, but not delete or replace, the file.
class CForeignHandle {
 public:
  explicit CForeignHandle(const std::filesystem::path& path)
      : m_handle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~CForeignHandle() { Release(); }
  CForeignHandle(const CForeignHandle&) = delete;
  CForeignHandle& operator=(const CForeignHandle&) = delete;

  bool Held() const { return m_handle != INVALID_HANDLE_VALUE; }
  // May be called more than once: the handle is marked invalid after closing, so the destructor
  // does not close it again after an early release.
  void Release() {
    if (Held()) ::CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE m_handle;
};

// Starts each test with a conf.dat already saved, whose content m_before keeps for the tests in
// which the save must fail.
class BusySettingsFileTest : public SettingsFileTest {
 protected:
  void SetUp() override {
    SettingsFileTest::SetUp();
    SaveServers({"http://10.0.0.1/tarvolo"});
    m_before = ReadWide(File("conf.dat"));
  }
  void TearDown() override {
    // The hooks capture locals of the test body by reference, and those are gone by now, so the
    // hook is cleared before any later save could call it.
    SetBusyPauseForTesting({});
    SettingsFileTest::TearDown();
  }

  std::string m_before;
};

TEST_F(BusySettingsFileTest, AFileHeldOpenForAMomentIsReplacedOnceItIsLetGo) {
  CForeignHandle scanner(File("conf.dat"));
  ASSERT_TRUE(scanner.Held());
  int pauses = 0;
  // Letting go from inside the hook frees the file between two attempts of the same save, with no
  // second thread and no timing to depend on.
  SetBusyPauseForTesting([&] {
    ++pauses;
    scanner.Release();
  });
  SaveServers(kServers);
  EXPECT_GE(pauses, 1) << "the held file must have been in the way at first";
  EXPECT_EQ(ReadWide(File("conf.dat")), kServersFile);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"conf.dat"});
}

TEST_F(BusySettingsFileTest, AFileHeldOpenThroughoutKeepsItsContentAndNothingIsLeftBeside) {
  int pauses = 0;
  SetBusyPauseForTesting([&] { ++pauses; });
  for (int save = 0; save < 3; ++save) {
    // Each round takes a fresh handle and drops it at the end of the round, so the file stays held
    // for the whole of each save.
    CForeignHandle scanner(File("conf.dat"));
    ASSERT_TRUE(scanner.Held());
    SaveServers(kServers);
  }
  // Bounded: the save gives up rather than waiting for the file for ever.
  EXPECT_GT(pauses, 0);
  // The count runs over all three saves: at most 20 pauses each, 60 together.
  EXPECT_LE(pauses, 3 * 20);
  EXPECT_EQ(ReadWide(File("conf.dat")), m_before);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"conf.dat"});
}

TEST_F(BusySettingsFileTest, TheFileLeftByASaveThatDiedHalfWayIsTakenOverByTheNext) {
  {
    // A temporary file cut off in the middle of an address. The next save must neither fail
    // because it exists nor keep any of its text, and must not leave it behind.
    std::ofstream leftover(File("conf.dat.tmp"), std::ios::binary);
    leftover << "[USER]\r\nip=http://10.9.9.9/tar";
  }
  SaveServers(kServers);
  EXPECT_EQ(ReadWide(File("conf.dat")), kServersFile);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"conf.dat"});
}

TEST(ModuleDirectoryTest, IsTheFolderOfTheRunningExeWithItsSeparator) {
  // Drops any override first, so that the real folder is asked for. The check below relies on the
  // test program being named SettingsFileTest.exe.
  ResetModuleDirectoryForTesting();
  const std::string directory = GetModuleDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), '\\');
  EXPECT_TRUE(std::filesystem::exists(PathOf(directory + "SettingsFileTest.exe")));
}

TEST(WideTextTest, RoundTripsChineseAndEmptyText) {
  const std::string text = "Tarvolo登录客户端";
  // The expected text is spelled in escapes, so the wide side does not depend on how the compiler
  // reads the source's encoding.
  EXPECT_EQ(ToWide(text), L"Tarvolo\u767b\u5f55\u5ba2\u6237\u7aef");
  EXPECT_EQ(ToUtf8(ToWide(text)), text);
  EXPECT_EQ(ToWide(""), L"");
  EXPECT_EQ(ToUtf8(L""), "");
}

}  // namespace
