// Whole searches through the window on loopback stand-ins (node-status responders on
// 127.0.0.x:137, web servers on 127.0.0.x:80), and closing the window while one runs.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "DialogFixture.h"
#include "DialogTexts.h"
#include "HttpTestServer.h"
#include "NodeStatusResponders.h"
#include "Search.h"

namespace {

using Strings = std::vector<std::string>;
using EAnswer = CNodeStatusResponders::EAnswer;

constexpr const char* kVersionPath = "/tarvolo/version.txt";
// Remembered before each search; a search that is cut short must leave it as it is.
const Strings kEarlierServers = {"http://127.0.0.99/tarvolo"};

class WindowSearchTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    if (!m_set) return;
    RememberServers(kEarlierServers);
    m_storedBefore = ReadFile(SettingsFile());
  }

  QListWidget& Log() const { return *qobject_cast<QListWidget*>(m_dialog->GetDlgItem(kIdLog)); }
  std::string LogTop() const {
    return Log().count() > 0 ? Log().item(0)->text().toStdString() : std::string();
  }
  void ClickStart() { qobject_cast<QPushButton*>(m_dialog->GetDlgItem(kIdStartSearch))->click(); }
  static Strings SavedServers() {
    ConfigStore fresh;
    fresh.Load();
    return fresh.m_serverUrls;
  }

  CNodeStatusResponders m_nodeStatus;
  std::string m_storedBefore;
};

TEST_F(WindowSearchTest, FindsTheServerListsSavesAndOpensIt) {
  ASSERT_TRUE(m_nodeStatus.Add("127.0.0.7", EAnswer::kNodeStatus));
  ASSERT_TRUE(m_nodeStatus.Start());
  CHttpTestServer server;
  server.ServeStatus(kVersionPath, 200, "1.0.0.1");
  ASSERT_TRUE(server.Start("127.0.0.7", 80));

  CTREVASKDlg& dialog = Open();
  ClickStart();
  EXPECT_EQ(Rows(), Strings{kSearchingRow});
  EXPECT_FALSE(dialog.GetDlgItem(kIdStartSearch)->isEnabled());
  EXPECT_TRUE(dialog.GetDlgItem(kIdStopSearch)->isEnabled());

  // The completion logs its line, then gives the controls back.
  ASSERT_TRUE(WaitUntil(
      [&] { return LogTop() == kSearchComplete && dialog.GetDlgItem(kIdStartSearch)->isEnabled(); },
      std::chrono::seconds(120)))
      << "log top: " << LogTop();
  EXPECT_EQ(Rows(), Strings{"http://127.0.0.7/tarvolo"});
  EXPECT_EQ(ActionText(0), kVisitAction);
  EXPECT_EQ(SavedServers(), Strings{"http://127.0.0.7/tarvolo"});
  ASSERT_TRUE(m_opener.WaitForCalls(1));
  EXPECT_EQ(m_opener.Calls(), Strings{"http://127.0.0.7/tarvolo"});
  EXPECT_TRUE(dialog.GetDlgItem(kIdStartSearch)->isEnabled());
  EXPECT_FALSE(dialog.GetDlgItem(kIdStopSearch)->isEnabled());
  EXPECT_TRUE(m_messages.Texts().empty());
}

// The bar between the help and the start buttons counts the addresses swept while the search
// runs, turns busy while the last probe finishes, and goes when the controls come back.
TEST_F(WindowSearchTest, ProgressBarCountsTheSweepThenWaitsForTheLastProbeThenHides) {
  ASSERT_TRUE(m_nodeStatus.Add("127.0.0.254", EAnswer::kNodeStatus));
  ASSERT_TRUE(m_nodeStatus.Start());
  CHttpTestServer slow;
  slow.ServeStatus(kVersionPath, 200, "1.0.0.1", std::chrono::milliseconds(1000));
  ASSERT_TRUE(slow.Start("127.0.0.254", 80));

  CTREVASKDlg& dialog = Open();
  auto* bar = dialog.findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isVisible());
  const QRect help = dialog.GetDlgItem(kIdHelp)->geometry();
  const QRect start = dialog.GetDlgItem(kIdStartSearch)->geometry();
  EXPECT_GT(bar->geometry().left(), help.right());
  EXPECT_LT(bar->geometry().right(), start.left());

  ClickStart();
  EXPECT_TRUE(bar->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return bar->maximum() == 254 && bar->value() >= 100; }));
  EXPECT_EQ(bar->text().toStdString(), "正在查找... " + std::to_string(bar->value()) + "/254");
  // The server at .254 answers in the sweep's last wait and takes a second to answer its probe.
  ASSERT_TRUE(WaitUntil([&] { return slow.RequestCount() == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return bar->maximum() == 0; }));
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(dialog.GetDlgItem(kIdStopSearch)->isEnabled());

  ASSERT_TRUE(WaitUntil([&] { return dialog.GetDlgItem(kIdStartSearch)->isEnabled(); }));
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(Rows(), Strings{"http://127.0.0.254/tarvolo"});
}

TEST_F(WindowSearchTest, ClosingDuringTheSweepStopsAtOnceAndSavesNothing) {
  CTREVASKDlg& dialog = Open();
  ClickStart();
  ASSERT_TRUE(WaitUntil([&] { return Log().count() >= 5; }));
  dialog.reject();  // joins the sweep before it returns
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_NE(LogTop(), kSearchComplete);
  const int linesAtClose = Log().count();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Log().count(), linesAtClose);  // nothing queued earlier arrives afterwards
  m_dialog.reset();
  EXPECT_EQ(ReadFile(SettingsFile()), m_storedBefore);
  EXPECT_TRUE(m_opener.Calls().empty());
}

TEST_F(WindowSearchTest, ClosingWhileAProbeHangsStopsAtOnceAndSavesNothing) {
  ASSERT_TRUE(m_nodeStatus.Add("127.0.0.8", EAnswer::kNodeStatus));
  ASSERT_TRUE(m_nodeStatus.Start());
  CHttpTestServer silent;
  silent.ServeSilence("*");
  ASSERT_TRUE(silent.Start("127.0.0.8", 80));

  CTREVASKDlg& dialog = Open();
  ClickStart();
  ASSERT_TRUE(WaitUntil([&] { return silent.RequestCount() >= 1; }, std::chrono::seconds(120)));
  dialog.reject();
  EXPECT_FALSE(dialog.isVisible());
  m_dialog.reset();
  EXPECT_EQ(ReadFile(SettingsFile()), m_storedBefore);
  EXPECT_TRUE(m_opener.Calls().empty());
}

}  // namespace
