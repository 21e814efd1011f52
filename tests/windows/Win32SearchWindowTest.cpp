// The native window during a search and around it: the controls a search switches and the focus
// it gives back, the progress bar, Enter and closing while threads run, and the remembered
// servers probed in the background. The only local network is loopback's, inside the test's own
// network namespace.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "../gui/WrittenTexts.h"  // the texts as written, shared with the Linux window tests
#include "HttpTestServer.h"
#include "ModuleDirectory.h"
#include "NodeStatusResponders.h"
#include "SavedServers.h"
#include "TestFiles.h"
#include "UdpSocket.h"
#include "WideText.h"
#include "Win32TestSupport.h"

namespace {

using Strings = std::vector<std::string>;

constexpr int kSearchControls[] = {1000, 1012, 1013, 1003, 1008};

std::string TopLogLine(HWND log) {
  if (SendMessageW(log, LB_GETCOUNT, 0, 0) <= 0) return {};
  const auto length = static_cast<std::size_t>(SendMessageW(log, LB_GETTEXTLEN, 0, 0));
  std::wstring line(length + 1, L'\0');
  SendMessageW(log, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line.data()));
  line.resize(length);
  return ToUtf8(line);
}

// conf.dat in directory for the life of the object.
class CModuleDirectoryForTest {
 public:
  explicit CModuleDirectoryForTest(const std::string& directory) {
    SetModuleDirectoryForTesting(directory);
  }
  ~CModuleDirectoryForTest() { ResetModuleDirectoryForTesting(); }
  CModuleDirectoryForTest(const CModuleDirectoryForTest&) = delete;
  CModuleDirectoryForTest& operator=(const CModuleDirectoryForTest&) = delete;
};

// One server on the network, with the settings in a directory of its own: 127.0.0.1 answers the
// sweep and serves the version file. Wine binds a UDP socket given one address to all of them,
// and its answers then come from the address the route picks, which is this one.
class COneServerOnLoopback {
 public:
  COneServerOnLoopback() : m_settings(m_directory.Path() + "\\") {
    m_web.ServeStatus(kVersionPath, 200, "1.0");
    m_ready = m_directory.Created() &&
              m_nodeStatus.Add("127.0.0.1", CNodeStatusResponders::EAnswer::kNodeStatus) &&
              m_nodeStatus.Start() && m_web.Start("127.0.0.1", 80);
  }
  bool Ready() const { return m_ready; }
  static constexpr const char* kUrl = "http://127.0.0.1/tarvolo";

 private:
  CTempDirectory m_directory;
  CModuleDirectoryForTest m_settings;
  CNodeStatusResponders m_nodeStatus;
  CHttpTestServer m_web;
  bool m_ready = false;
};

class Win32SearchWindowTest : public testing::Test {
 protected:
  // Enter on "开始查找", which has the focus when the window opens.
  void StartSearchWithEnter() {
    ASSERT_EQ(GetFocus(), m_window.Item(1000));
    m_window.PressKey(VK_RETURN);
    ASSERT_FALSE(IsWindowEnabled(m_window.Item(1000)));
  }
  // Each address waits this long, so that the sweep stays at its first address.
  void HoldTheSweep() { SendMessageW(m_window.Item(1013), UDM_SETPOS32, 0, 10000); }
  bool SearchControlsEnabled(bool enabled) {
    for (int id : kSearchControls) {
      if ((IsWindowEnabled(m_window.Item(id)) != FALSE) != enabled) return false;
    }
    return (IsWindowEnabled(m_window.Item(1009)) != FALSE) == !enabled;
  }
  HWND Progress() { return m_window.Item(1014); }

  CWindowFixture m_window;
};

TEST_F(Win32SearchWindowTest, StartSwitchesTheControlsAndStopGivesThemBackWithTheFocus) {
  StartSearchWithEnter();
  EXPECT_TRUE(SearchControlsEnabled(false));
  EXPECT_EQ(ServerRows(m_window.Window()), (Strings{written::kSearchingRow}));
  // Off the disabled button to the next tab stop, where Enter ends the window.
  EXPECT_EQ(GetFocus(), m_window.Item(1007));
  EXPECT_TRUE(IsWindowVisible(Progress()));

  const HWND stop = m_window.Item(1009);
  SendMessageW(m_window.Window(), WM_COMMAND, MAKEWPARAM(1009, BN_CLICKED),
               reinterpret_cast<LPARAM>(stop));
  EXPECT_TRUE(m_window.Pump([&] { return IsWindowEnabled(m_window.Item(1000)) != FALSE; }));
  EXPECT_TRUE(SearchControlsEnabled(true));
  EXPECT_EQ(GetFocus(), m_window.Item(1000));
  EXPECT_FALSE(IsWindowVisible(Progress()));
  EXPECT_EQ(TopLogLine(m_window.Item(1001)), written::kSearchInterrupted);
  // A stopped sweep leaves the placeholder.
  EXPECT_EQ(ServerRows(m_window.Window()), (Strings{written::kSearchingRow}));
  EXPECT_TRUE(m_window.shell.opened.empty());
}

// The whole road of one server through the window: the answer to the sweep comes in through the
// socket's notification, the worker lists the server through the window's call, and the completion
// saves it and, being the only one, opens it.
TEST_F(Win32SearchWindowTest, ASearchListsSavesAndOpensTheOneServerOnTheNetwork) {
  const COneServerOnLoopback network;
  ASSERT_TRUE(network.Ready());
  StartSearchWithEnter();
  EXPECT_TRUE(m_window.Pump([&] { return IsWindowEnabled(m_window.Item(1000)) != FALSE; }));
  const std::string url = COneServerOnLoopback::kUrl;
  EXPECT_EQ(ServerRows(m_window.Window()), (Strings{url}));
  EXPECT_EQ(ServerRows(m_window.Window(), 1), (Strings{written::kVisitAction}));
  EXPECT_EQ(TopLogLine(m_window.Item(1001)), written::kSearchComplete);
  EXPECT_EQ(m_window.shell.opened, (Strings{url}));
  EXPECT_EQ(SavedServers(), (Strings{url}));
  EXPECT_EQ(GetFocus(), m_window.Item(1000));
}

// Another copy held the search's port when the window opened: a start while it still holds it
// says so again and starts no search; once it has gone, the next start binds the port, the window
// watches the new socket, and the search finds the server.
TEST(Win32SecondCopyTest, AStartTriesThePortAgainAndSearchesOnceItIsFree) {
  const COneServerOnLoopback network;
  ASSERT_TRUE(network.Ready());
  auto holder = std::make_unique<CUDP>();
  ASSERT_TRUE(holder->Create(4321));
  CWindowFixture window;
  ASSERT_EQ(window.shell.messages.size(), 1u);

  ASSERT_EQ(GetFocus(), window.Item(1000));
  window.PressKey(VK_RETURN);
  ASSERT_EQ(window.shell.messages.size(), 2u);
  EXPECT_EQ(window.shell.messages[1].text, written::kNetworkInitFailed);
  EXPECT_TRUE(ServerRows(window.Window()).empty()) << "no search ran";
  EXPECT_TRUE(IsWindowEnabled(window.Item(1000)));

  holder.reset();
  window.PressKey(VK_RETURN);
  ASSERT_FALSE(IsWindowEnabled(window.Item(1000)));
  EXPECT_TRUE(window.Pump([&] { return IsWindowEnabled(window.Item(1000)) != FALSE; }));
  EXPECT_EQ(ServerRows(window.Window()), (Strings{COneServerOnLoopback::kUrl}));
  EXPECT_EQ(SavedServers(), (Strings{COneServerOnLoopback::kUrl}));
  EXPECT_EQ(window.shell.messages.size(), 2u);
}

// A burst of datagrams, as a flood brings them, is read at one notification of the socket, not
// one per message: a window that falls behind lets the socket's buffer drop the answers that come
// after the burst.
TEST_F(Win32SearchWindowTest, OneNotificationReadsEveryDatagramWaiting) {
  const auto windowSocket = static_cast<SOCKET>(m_window.Dialog().Logic().Socket().Descriptor());
  ASSERT_NE(windowSocket, INVALID_SOCKET);
  const SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  ASSERT_NE(sender, INVALID_SOCKET);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(4321);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  constexpr int kBurst = 100;
  for (int datagram = 0; datagram < kBurst; ++datagram) {
    ASSERT_EQ(sendto(sender, "burst", 5, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 5);
  }
  closesocket(sender);
  u_long pending = 0;
  ASSERT_EQ(ioctlsocket(windowSocket, FIONREAD, &pending), 0);
  ASSERT_GT(pending, 0u);
  SendMessageW(m_window.Window(), WM_UDP_NOTIFY, 0, 0);
  ASSERT_EQ(ioctlsocket(windowSocket, FIONREAD, &pending), 0);
  EXPECT_EQ(pending, 0u);
}

// What the sweep reports, as the window shows it; no search runs, so no sweep reports over it.
TEST_F(Win32SearchWindowTest, ProgressShowsTheSweptCountThenBusyAfterTheSweep) {
  CMainWindowLogic& logic = m_window.Dialog().Logic();
  logic.ShowSearchStarted();
  EXPECT_TRUE(IsWindowVisible(Progress()));
  logic.ReportSweepProgress(7, 254);
  EXPECT_TRUE(m_window.Pump(
      [&] { return WindowText(Progress()) == std::string(written::kSearchingRow) + " 7/254"; }));
  EXPECT_EQ(SendMessageW(Progress(), PBM_GETPOS, 0, 0), 7);
  EXPECT_EQ(SendMessageW(Progress(), PBM_GETRANGE, FALSE, 0), 254);
  EXPECT_EQ(GetWindowLongPtrW(Progress(), GWL_STYLE) & PBS_MARQUEE, 0);

  logic.ReportSweepEnded();
  EXPECT_TRUE(m_window.Pump([&] { return WindowText(Progress()) == written::kSearchingRow; }));
  EXPECT_NE(GetWindowLongPtrW(Progress(), GWL_STYLE) & PBS_MARQUEE, 0);

  logic.ShowSearchEnded();
  EXPECT_FALSE(IsWindowVisible(Progress()));
  EXPECT_EQ(GetWindowLongPtrW(Progress(), GWL_STYLE) & PBS_MARQUEE, 0);
}

// Enter with the focus off the push buttons ends the window even while a search runs: the search
// is stopped and joined before the key's handling returns, and nothing is opened or shown.
TEST_F(Win32SearchWindowTest, EnterDuringASearchEndsTheWindowAndJoinsTheSearch) {
  HoldTheSweep();
  StartSearchWithEnter();
  ASSERT_EQ(GetFocus(), m_window.Item(1007));
  m_window.PressKey(VK_RETURN);
  EXPECT_TRUE(m_window.Dialog().IsEnded());
  EXPECT_FALSE(IsWindowVisible(m_window.Window()));
  EXPECT_TRUE(m_window.Dialog().Logic().Search().StopRequestedForTesting());
  EXPECT_TRUE(m_window.shell.opened.empty());
  EXPECT_TRUE(m_window.shell.messages.empty());
}

TEST_F(Win32SearchWindowTest, TheCloseBoxDuringASearchEndsIt) {
  HoldTheSweep();
  StartSearchWithEnter();
  PostMessageW(m_window.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(m_window.Pump([&] { return m_window.Dialog().IsEnded(); }));
  EXPECT_TRUE(m_window.shell.opened.empty());
}

// Remembered servers whose probe answers when the test says so: A and C live, B dead.
class CHeldProbe {
 public:
  std::string Probe(const std::string& url) {
    if (url == kA) return m_releaseA.get_future().get();  // only one probe asks A
    return url == kC ? "1.0" : "";
  }
  void ReleaseA() { m_releaseA.set_value("1.0"); }

  static constexpr const char* kA = "http://10.0.0.1/tarvolo";
  static constexpr const char* kB = "http://10.0.0.2/tarvolo";
  static constexpr const char* kC = "http://10.0.0.3:81/tarvolo";

 private:
  std::promise<std::string> m_releaseA;
};

class Win32RememberedServersTest : public testing::Test {
 protected:
  CHeldProbe m_probe;
  CWindowFixture m_window{Strings{CHeldProbe::kA, CHeldProbe::kB, CHeldProbe::kC},
                          [this](const std::string& url) { return m_probe.Probe(url); }};
};

// C answers first and A after it, yet A goes below C: the last stored is on top.
TEST_F(Win32RememberedServersTest, LiveOnesAreListedInTheirStoredOrderWhateverTheAnswerOrder) {
  EXPECT_TRUE(m_window.Pump([&] { return ServerRows(m_window.Window()).size() == 1; }));
  EXPECT_EQ(ServerRows(m_window.Window()), (Strings{CHeldProbe::kC}));
  m_probe.ReleaseA();
  EXPECT_TRUE(m_window.Pump([&] { return m_window.Dialog().RememberedServersProbed(); }));
  EXPECT_EQ(ServerRows(m_window.Window()), (Strings{CHeldProbe::kC, CHeldProbe::kA}));
  EXPECT_EQ(ServerRows(m_window.Window(), 1), (Strings{"", ""}));
}

TEST_F(Win32RememberedServersTest, ASearchStartKeepsLateAnswersOutOfTheList) {
  EXPECT_TRUE(m_window.Pump([&] { return ServerRows(m_window.Window()).size() == 1; }));
  SendMessageW(m_window.Item(1013), UDM_SETPOS32, 0, 10000);
  m_window.PressKey(VK_RETURN);
  ASSERT_FALSE(IsWindowEnabled(m_window.Item(1000)));
  m_probe.ReleaseA();
  EXPECT_TRUE(m_window.Pump([&] { return m_window.Dialog().RememberedServersProbed(); }));
  EXPECT_EQ(ServerRows(m_window.Window()), (Strings{written::kSearchingRow}));
}

// Every probe thread is blocked waiting for the window, which runs no message meanwhile: closing
// must release and join them all.
TEST(Win32ClosingTest, ClosingWhileThreadsWaitForTheWindowNeverDeadlocks) {
  Strings remembered;
  for (int i = 1; i <= 40; ++i) remembered.push_back("http://10.0.1." + std::to_string(i) + "/");
  std::atomic<int> probed{0};
  CWindowFixture window(remembered, [&](const std::string&) {
    ++probed;
    return std::string("1.0");
  });
  SendMessageW(window.Window(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(window.Dialog().IsEnded());
  EXPECT_TRUE(ServerRows(window.Window()).empty());
  EXPECT_LT(probed, 40);  // stopped, not run to the end
}

}  // namespace
