// Whole searches through the window on loopback stand-ins (node-status responders on
// 127.0.0.x:137, web servers on 127.0.0.x:80), and closing the window while one runs.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>

#include "DialogFixture.h"
#include "HttpTestServer.h"
#include "NodeStatusResponders.h"
#include "Search.h"
#include "TestSockets.h"
#include "UdpSocket.h"
#include "WindowSettings.h"
#include "WrittenTexts.h"

namespace {

using Strings = std::vector<std::string>;
using EAnswer = CNodeStatusResponders::EAnswer;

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
  void ClickStop() { qobject_cast<QPushButton*>(m_dialog->GetDlgItem(kIdStopSearch))->click(); }
  // Waits until the search has logged its last line and given the controls back.
  bool WaitForTheEnd(const char* lastLine) {
    return WaitUntil(
        [&] { return LogTop() == lastLine && m_dialog->GetDlgItem(kIdStartSearch)->isEnabled(); },
        std::chrono::seconds(120));
  }

  // One server on the network: 127.0.0.7 answers the sweep and serves the version file.
  void ServeOneServer() {
    ASSERT_TRUE(m_nodeStatus.Add("127.0.0.7", EAnswer::kNodeStatus));
    ASSERT_TRUE(m_nodeStatus.Start());
    m_server.ServeStatus(kVersionPath, 200, "1.0.0.1");
    ASSERT_TRUE(m_server.Start("127.0.0.7", 80));
  }

  CNodeStatusResponders m_nodeStatus;
  CHttpTestServer m_server;
  std::string m_storedBefore;
};

TEST_F(WindowSearchTest, FindsTheServerListsSavesAndOpensIt) {
  ServeOneServer();

  CTREVASKDlg& dialog = Open();
  CEnableRecorder switched(dialog);
  ClickStart();
  EXPECT_EQ(Rows(), Strings{written::kSearchingRow});
  EXPECT_EQ(switched.Take(), kDisabledForASearch);

  // The completion logs its line, then gives the controls back.
  ASSERT_TRUE(WaitForTheEnd(written::kSearchComplete)) << "log top: " << LogTop();
  EXPECT_EQ(switched.Take(), kEnabledAfterASearch);
  EXPECT_EQ(Rows(), Strings{"http://127.0.0.7/tarvolo"});
  EXPECT_EQ(ActionText(0), written::kVisitAction);
  EXPECT_EQ(SavedServers(), Strings{"http://127.0.0.7/tarvolo"});
  ASSERT_TRUE(m_opener.WaitForCalls(1));
  EXPECT_EQ(m_opener.Calls(), Strings{"http://127.0.0.7/tarvolo"});
  EXPECT_EQ(Focus(), dialog.GetDlgItem(kIdStartSearch)) << "where the window opened with it";
  EXPECT_TRUE(m_messages.Texts().empty());
}

// The port held by another copy when the window opens: a start while it is still held shows the
// failure again and starts no search; once it is free, the next start binds it, the window
// watches the new socket, and the search finds the server.
TEST_F(WindowSearchTest, AStartTriesThePortAgainAndSearchesOnceItIsFree) {
  ServeOneServer();
  auto other = std::make_unique<CUDP>();
  ASSERT_TRUE(other->Create(kSearchLocalPort));

  CTREVASKDlg& dialog = Open();
  ASSERT_EQ(m_messages.Texts(), Strings{written::kNetworkInitFailed});
  const Strings rowsBefore = Rows();
  ClickStart();
  EXPECT_EQ(m_messages.Texts(), Strings(2, written::kNetworkInitFailed));
  EXPECT_EQ(Rows(), rowsBefore) << "no search ran";
  EXPECT_TRUE(dialog.GetDlgItem(kIdStartSearch)->isEnabled());

  other.reset();
  ClickStart();
  ASSERT_TRUE(WaitForTheEnd(written::kSearchComplete)) << "log top: " << LogTop();
  EXPECT_EQ(Rows(), Strings{"http://127.0.0.7/tarvolo"});
  EXPECT_EQ(SavedServers(), Strings{"http://127.0.0.7/tarvolo"});
  EXPECT_EQ(m_messages.Texts().size(), 2u);
}

// An answer from address to the search socket, as its node-status service would send it.
bool AnswerFrom(const std::string& address) {
  const NativeSocket socket = BindDatagramSocket(address, 0);
  sockaddr_in search{};
  const bool sent = socket != kNoSocket &&
                    ParseIpv4Address("127.0.0.1", kSearchLocalPort, search) &&
                    SendDatagram(socket, "answer", search);
  if (socket != kNoSocket) CloseSocket(socket);
  return sent;
}

// The bar between the help and the start buttons counts the addresses swept while the search
// runs, turns busy while the last probe finishes, and goes when the controls come back.
TEST_F(WindowSearchTest, ProgressBarCountsTheSweepThenWaitsForTheLastProbeThenHides) {
  // Every host answers at once but .101, for which the test answers once it has read the bar:
  // the sweep waits there, and the longest wait per address only bounds that. The server at
  // .254, the sweep's last address, holds its probe until the test has seen the bar busy.
  for (int host = 1; host <= 254; ++host) {
    if (host == 101) continue;
    ASSERT_TRUE(m_nodeStatus.Add("127.0.0." + std::to_string(host), EAnswer::kNodeStatus));
  }
  ASSERT_TRUE(m_nodeStatus.Start());
  CRequestGate lastProbe(0, HangGuard(std::chrono::seconds(60)));
  CHttpTestServer last;
  last.ServeAtGate(kVersionPath, lastProbe, 200, "1.0.0.1");
  ASSERT_TRUE(last.Start("127.0.0.254", 80));

  CTREVASKDlg& dialog = Open();
  auto* bar = dialog.findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isVisible());
  const QRect help = dialog.GetDlgItem(kIdHelp)->geometry();
  const QRect start = dialog.GetDlgItem(kIdStartSearch)->geometry();
  EXPECT_GT(bar->geometry().left(), help.right());
  EXPECT_LT(bar->geometry().right(), start.left());

  qobject_cast<QSpinBox*>(dialog.GetDlgItem(kIdTimeoutSpin))->setValue(kMaxWaitMilliseconds);
  ClickStart();
  EXPECT_TRUE(bar->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return bar->maximum() == 254 && bar->value() == 100; }));
  EXPECT_EQ(bar->text().toStdString(), "正在查找... 100/254");
  ASSERT_TRUE(AnswerFrom("127.0.0.101"));
  ASSERT_TRUE(WaitUntil([&] { return bar->maximum() == 0 && lastProbe.MostHeldAtOnce() == 1; }));
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(dialog.GetDlgItem(kIdStopSearch)->isEnabled());

  lastProbe.Open();
  ASSERT_TRUE(WaitUntil([&] { return dialog.GetDlgItem(kIdStartSearch)->isEnabled(); }));
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(Rows(), Strings{"http://127.0.0.254/tarvolo"});
}

struct NextSearchKey {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

// After every search, completed or stopped, the focus is back on "开始查找", so a keyboard user
// starts the next one with Enter or Space as after start-up; during a search it is on the list.
TEST_F(WindowSearchTest, EnterOrSpaceAfterASearchStartsTheNext) {
  CTREVASKDlg& dialog = Open();
  CEnableRecorder switched(dialog);
  ClickStart();
  ASSERT_TRUE(WaitForTheEnd(written::kSearchComplete)) << "log top: " << LogTop();
  EXPECT_EQ(Rows(), Strings{written::kNoServerRow});

  const NextSearchKey keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                                {"Space", Qt::Key_Space, Qt::NoModifier},
                                {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
  for (const NextSearchKey& next : keys) {
    SCOPED_TRACE(next.name);
    ASSERT_EQ(Focus(), dialog.GetDlgItem(kIdStartSearch));
    switched.Take();
    QTest::keyClick(Focus(), next.key, next.modifiers);
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(Rows(), Strings{written::kSearchingRow});
    EXPECT_EQ(switched.Take(), kDisabledForASearch);
    EXPECT_EQ(Focus(), dialog.GetDlgItem(kIdServerList));
    ClickStop();
    ASSERT_TRUE(WaitForTheEnd(written::kSearchInterrupted)) << "log top: " << LogTop();
    EXPECT_EQ(switched.Take(), kEnabledAfterASearch);
  }
  EXPECT_EQ(Focus(), dialog.GetDlgItem(kIdStartSearch));
  EXPECT_EQ(ReadFile(SettingsFile()), m_storedBefore);
}

// The focus goes back only where the search took it from: a user who moved it meanwhile keeps it
// where it is.
TEST_F(WindowSearchTest, FocusMovedDuringTheSearchStaysWhereTheUserPutIt) {
  CTREVASKDlg& dialog = Open();
  ClickStart();
  dialog.GetDlgItem(kIdHelp)->setFocus();
  ClickStop();
  ASSERT_TRUE(WaitForTheEnd(written::kSearchInterrupted)) << "log top: " << LogTop();
  EXPECT_EQ(Focus(), dialog.GetDlgItem(kIdHelp));
}

struct CloseCase {
  const char* name;
  std::function<void(CTREVASKDlg&, QWidget* focus)> close;
  QDialog::DialogCode result;
};

class WindowCloseDuringSearchTest : public WindowSearchTest,
                                    public testing::WithParamInterface<CloseCase> {};

// However the window is closed during the sweep, the sweep stops before the next address and the
// closing returns only when it has; nothing is saved or opened.
TEST_P(WindowCloseDuringSearchTest, StopsTheSweepAtOnceAndSavesNothing) {
  // Never answers; the last address of the network, which a sweep that went on would reach.
  ASSERT_TRUE(m_nodeStatus.Add("127.0.0.254", EAnswer::kSilent));
  ASSERT_TRUE(m_nodeStatus.Start());
  CTREVASKDlg& dialog = Open();
  ClickStart();
  ASSERT_TRUE(WaitUntil([&] { return Log().count() >= 5; }));
  GetParam().close(dialog, Focus());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), GetParam().result);
  EXPECT_EQ(m_nodeStatus.RequestsTo("127.0.0.254"), 0);
  const int linesAtClose = Log().count();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Log().count(), linesAtClose);  // nothing queued earlier arrives afterwards
  m_dialog.reset();
  EXPECT_EQ(ReadFile(SettingsFile()), m_storedBefore);
  EXPECT_TRUE(m_opener.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Closes, WindowCloseDuringSearchTest,
    testing::Values(
        CloseCase{"Reject", [](CTREVASKDlg& dialog, QWidget*) { dialog.reject(); },
                  QDialog::Rejected},
        CloseCase{"CloseBox", [](CTREVASKDlg& dialog, QWidget*) { dialog.close(); },
                  QDialog::Rejected},
        CloseCase{"Escape",
                  [](CTREVASKDlg&, QWidget* focus) { QTest::keyClick(focus, Qt::Key_Escape); },
                  QDialog::Rejected},
        // The focus is on the list during a search, no push button: Enter ends the window.
        CloseCase{"Enter",
                  [](CTREVASKDlg&, QWidget* focus) { QTest::keyClick(focus, Qt::Key_Return); },
                  QDialog::Accepted}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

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
