// Start-up and shutdown of the native program: the socket layer's check, the settings' lifetime
// around the window, and no write of conf.dat at shutdown.
#include <gtest/gtest.h>

#include "../gui/WrittenTexts.h"  // the texts as written, shared with the Linux window tests
#include "ConfigStore.h"
#include "ModuleDirectory.h"
#include "SavedServers.h"
#include "TestFiles.h"
#include "TrevaskApp.h"
#include "Win32TestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// The program with its socket layer's answer and its run of the window watched.
class CAppUnderTest : public CTREVASKApp {
 public:
  bool socketLayerWorks = true;
  int windowsRun = 0;
  bool shownWhileRunning = false;
  bool settingsLoadedWhileRunning = false;
  Strings remembered;

 protected:
  bool StartSocketLayer() override { return socketLayerWorks && CTREVASKApp::StartSocketLayer(); }
  void RunDialog(CTREVASKDlg& dialog) override {
    ++windowsRun;
    settingsLoadedWhileRunning = GetConfigStore() != nullptr;
    if (settingsLoadedWhileRunning) remembered = GetConfigStore()->m_serverUrls;
    // The real modal run, ended by a person's Escape as soon as it is up: a thread timer fires
    // inside the window's own loop.
    s_running = this;
    s_dialog = &dialog;
    SetTimer(nullptr, 0, 0, &CAppUnderTest::EndWhenUp);
    CTREVASKApp::RunDialog(dialog);
  }

 private:
  static void CALLBACK EndWhenUp(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    const HWND window = s_dialog->GetSafeHwnd();
    s_running->shownWhileRunning = window != nullptr && IsWindowVisible(window);
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }

  static inline CAppUnderTest* s_running = nullptr;
  static inline CTREVASKDlg* s_dialog = nullptr;
};

class Win32AppTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_directory.Created());
    SetModuleDirectoryForTesting(m_directory.Path() + "\\");
  }
  void TearDown() override { ResetModuleDirectoryForTesting(); }

  CTempDirectory m_directory;
  CRecordedShell m_shell;
};

TEST_F(Win32AppTest, RunsTheWindowWithTheSettingsLoadedAndReleasesThemWithoutWriting) {
  // Nobody answers for it inside the test's network namespace.
  SaveServers({"http://10.9.9.9/tarvolo"});
  const std::string before = ReadFile(m_directory.File("conf.dat"));
  ASSERT_FALSE(before.empty());

  CAppUnderTest app;
  app.InitInstance();
  EXPECT_EQ(app.windowsRun, 1);
  EXPECT_TRUE(app.shownWhileRunning);
  EXPECT_TRUE(app.settingsLoadedWhileRunning);
  EXPECT_EQ(app.remembered, (Strings{"http://10.9.9.9/tarvolo"}));
  EXPECT_EQ(GetConfigStore(), nullptr);
  EXPECT_EQ(ReadFile(m_directory.File("conf.dat")), before);
  EXPECT_TRUE(m_shell.messages.empty());
  EXPECT_TRUE(m_shell.opened.empty());
}

TEST_F(Win32AppTest, WithoutTheSocketLayerOnlyItsMessageIsShown) {
  CAppUnderTest app;
  app.socketLayerWorks = false;
  app.InitInstance();
  ASSERT_EQ(m_shell.messages.size(), 1u);
  EXPECT_EQ(m_shell.messages[0].caption, "Win32AppTest");
  EXPECT_EQ(m_shell.messages[0].text, written::kSocketLayerFailed);
  EXPECT_EQ(app.windowsRun, 0);
  EXPECT_FALSE(app.settingsLoadedWhileRunning);
  EXPECT_EQ(GetConfigStore(), nullptr);
}

}  // namespace
