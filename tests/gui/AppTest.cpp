// Start-up and shutdown of the program: the socket check, the settings' lifetime around the
// window, and no write of the settings file at shutdown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "ConfigStore.h"
#include "GuiTestSupport.h"
#include "ModuleDirectory.h"
#include "ProbeServer.h"
#include "SavedServers.h"
#include "TestEnvironment.h"
#include "TrevaskApp.h"
#include "TrevaskDlg.h"
#include "WrittenTexts.h"

namespace {

using Strings = std::vector<std::string>;

// The program with its socket check and its run of the window replaced.
class CAppUnderTest : public CTREVASKApp {
 public:
  bool socketWorks = true;
  int windowsRun = 0;
  bool settingsLoadedWhileRunning = false;
  bool shownWhileRunning = false;
  bool modalWhileRunning = true;
  Strings remembered;

 protected:
  bool CanCreateUdpSocket() override { return socketWorks && CTREVASKApp::CanCreateUdpSocket(); }
  void RunDialog(CTREVASKDlg& dialog) override {
    ++windowsRun;
    settingsLoadedWhileRunning = GetConfigStore() != nullptr;
    if (settingsLoadedWhileRunning) remembered = GetConfigStore()->m_serverUrls;
    // The real run, ended by a person's Escape as soon as it is up.
    QTimer::singleShot(0, &dialog, [this, &dialog] {
      shownWhileRunning = dialog.isVisible();
      modalWhileRunning = dialog.isModal() || QApplication::activeModalWidget() != nullptr;
      dialog.reject();
    });
    CTREVASKApp::RunDialog(dialog);
  }
};

class AppTest : public testing::Test {
 protected:
  void SetUp() override {
    TREVASK_SKIP_UNLESS(InOwnNetworkNamespace(), "needs a network namespace of its own (root)");
    SetModuleDirectoryForTesting(m_directory.Path() + "/");
    m_set = true;
  }
  void TearDown() override {
    if (m_set) ResetModuleDirectoryForTesting();
  }

  CTempDirectory m_directory;
  CMessageRecorder m_messages;
  CStandInOpener m_opener;
  bool m_set = false;
};

TEST_F(AppTest, WithoutSocketsShowsOneMessageAndStopsBeforeSettingsAndWindow) {
  CAppUnderTest app;
  app.socketWorks = false;
  app.InitInstance();
  EXPECT_EQ(m_messages.Texts(), Strings{written::kSocketLayerFailed});
  EXPECT_EQ(m_messages.Captions(), Strings{"AppTest"});
  EXPECT_EQ(app.windowsRun, 0);
  EXPECT_EQ(GetConfigStore(), nullptr);
}

TEST_F(AppTest, RunsTheWindowWithTheSettingsLoadedAndReleasesThemWithoutWriting) {
  const std::string conf = m_directory.File("conf.dat");
  SaveServers({"http://127.0.0.41/tarvolo"});
  const std::string stored = ReadFile(conf);

  CAppUnderTest app;
  app.InitInstance();
  EXPECT_EQ(app.windowsRun, 1);
  EXPECT_TRUE(app.settingsLoadedWhileRunning);
  // Shown as an application window of its own, not run as a modal dialog.
  EXPECT_TRUE(app.shownWhileRunning);
  EXPECT_FALSE(app.modalWhileRunning);
  EXPECT_EQ(app.remembered, Strings{"http://127.0.0.41/tarvolo"});
  EXPECT_EQ(GetConfigStore(), nullptr);
  EXPECT_EQ(ReadFile(conf), stored);
  EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(AppTest, WithoutSettingsFileOpensWithAnEmptyListAndWritesNone) {
  CAppUnderTest app;
  app.InitInstance();
  EXPECT_EQ(app.windowsRun, 1);
  EXPECT_TRUE(app.remembered.empty());
  EXPECT_TRUE(ReadFile(m_directory.File("conf.dat")).empty());
}

}  // namespace
