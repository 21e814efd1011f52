// The window's rules on a recording view, without a toolkit: what opening the window sets up, the
// server list, a double-click, Enter, the search controls and the focus, the progress bar, the
// completion's outcome, and the remembered servers' re-probe up to the window's shutdown. Each
// front end only draws what these rules decide.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ConfigStore.h"
#include "DialogTemplate.h"
#include "FakeUiThread.h"
#include "GatedWebServers.h"
#include "HttpTestServer.h"
#include "MainWindowLogic.h"
#include "ModuleDirectory.h"
#include "NodeStatusResponders.h"
#include "PrivateNetwork.h"
#include "ProbeServer.h"
#include "RecordingView.h"
#include "SavedServers.h"
#include "SearchProgressView.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "UdpSocket.h"
#include "WindowSettings.h"
#include "WindowTexts.h"

namespace {

using Strings = std::vector<std::string>;

const std::string kServerA = "http://127.0.0.31/tarvolo";
const std::string kServerB = "http://127.0.0.32:81/tarvolo";
const std::string kServerC = "http://127.0.0.33/tarvolo";

// The window's rules with remembered servers that answer when they are in m_live; nothing here
// touches the network.
class WindowLogicTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_directory.Created());
    SetModuleDirectoryForTesting(m_directory.Path() + "/");
  }

  void TearDown() override {
    m_ui.Run([this] { m_logic.ShutdownSearch(); });
    DestroyConfigStore();
    ResetModuleDirectoryForTesting();
  }

  // Opens the window on a machine with these addresses, remembering these servers.
  void Open(const Strings& remembered = {},
            const std::vector<std::uint32_t>& addresses = {0x7F000001}) {
    SaveServers(remembered);
    CreateConfigStore();
    m_ui.Run([&] { m_logic.OnInitDialog(addresses); });
  }

  // Waits until every remembered server has been asked, kSearchTestBound at most.
  bool WaitForRememberedServers() { return WaitForRememberedServers(m_logic); }
  bool WaitForRememberedServers(CMainWindowLogic& logic) {
    std::promise<void> done;
    std::future<void> probed = done.get_future();
    bool already = false;
    m_ui.Run([&] {
      already = logic.RememberedServersProbed();
      if (!already) logic.SetOnRememberedServersProbed([&done] { done.set_value(); });
    });
    const bool ended = already || probed.wait_for(kSearchTestBound) == std::future_status::ready;
    m_ui.Run([&] { logic.SetOnRememberedServersProbed(nullptr); });
    return ended;
  }

  // The list as a search leaves it: these servers found, oldest first.
  void ListFound(const Strings& oldestFirst) {
    m_ui.Run([&] {
      for (const std::string& url : oldestFirst) m_logic.ShowServerFound({url, {}, {}});
    });
  }

  CTempDirectory m_directory;
  std::set<std::string> m_live;
  CFakeUiThread m_ui;
  CRecordingView m_view{m_ui};
  CMainWindowLogic m_logic{m_view, [this](const std::string& url) {
                             return m_live.count(url) != 0 ? std::string("1.0.0.1") : std::string();
                           }};
};

TEST_F(WindowLogicTest, OpeningSetsTheSettingsLogsTheAddressesAndFocusesTheStart) {
  Open({}, {0x0A010203, 0xC0A80506});  // 10.1.2.3, 192.168.5.6

  EXPECT_EQ(m_view.Address(kIdIpStart), 0x0A010203u) << "the first local address";
  EXPECT_EQ(m_view.Address(kIdIpEnd), 0xC0A800FFu) << "192.168.0.255, as the window starts";
  EXPECT_FALSE(m_view.IsEnabled(kIdStopSearch));
  EXPECT_TRUE(m_view.IsEnabled(kIdStartSearch));
  EXPECT_EQ(m_view.WaitMinimum(), 20);
  EXPECT_EQ(m_view.WaitMaximum(), 10000);
  EXPECT_EQ(m_view.WaitPosition(), 20);
  EXPECT_EQ(m_view.CentredCount(), 1);
  EXPECT_EQ(m_view.Log(), (Strings{"当前ip地址是：192.168.5.6", "当前ip地址是：10.1.2.3"}));
  EXPECT_EQ(m_view.Focus(), kIdStartSearch);
  EXPECT_TRUE(m_view.Rows().empty());
}

TEST_F(WindowLogicTest, AChangedStartAddressMovesTheEndToTheEndOfItsNetwork) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0x0A010203, 0x0A0102FF},  // 10.1.2.3 -> 10.1.2.255
      {0xC0A80001, 0xC0A800FF},
      {0x00000000, 0x000000FF},
      {0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    m_ui.Run([&] { m_logic.OnFieldChangedIpStart(c.first); });
    EXPECT_EQ(m_view.Address(kIdIpEnd), c.second) << std::hex << c.first;
  }
}

TEST_F(WindowLogicTest, EnterPressesTheFocusedPushButtonAndEndsTheWindowElsewhere) {
  const struct {
    int focused;
    bool enabled;
    int command;
  } cases[] = {
      {kIdStartSearch, true, kIdStartSearch},
      {kIdHelp, true, kIdHelp},
      {kIdStopSearch, true, kIdStopSearch},
      // A disabled button takes no Enter: during a search "开始查找" must not end the window
      // behind the user's back, but nothing else may press it either.
      {kIdStartSearch, false, CMainWindowLogic::kEnterEndsWindow},
      {kIdServerList, true, CMainWindowLogic::kEnterEndsWindow},
      {kIdIpStart, true, CMainWindowLogic::kEnterEndsWindow},
      {kIdNone, false, CMainWindowLogic::kEnterEndsWindow},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CMainWindowLogic::CommandForEnter(c.focused, c.enabled), c.command)
        << c.focused << (c.enabled ? " enabled" : " disabled");
  }
}

TEST_F(WindowLogicTest, ServerFoundRemovesTheSearchingRowOnceThenAddsOnTop) {
  Open();
  m_ui.Run([this] { m_logic.ShowSearchStarted(); });
  EXPECT_EQ(m_view.Rows(), Strings{kSearchingRow});
  bool shown = false;
  m_ui.Run([&] { shown = m_logic.ShowServerFound({"http://127.0.0.7/tarvolo", {}, {}}); });
  EXPECT_TRUE(shown);
  ListFound({kServerB, kServerB});

  const std::vector<CRecordingView::SRow> expected = {{kServerB, kVisitAction},
                                                      {kServerB, kVisitAction},
                                                      {"http://127.0.0.7/tarvolo", kVisitAction}};
  EXPECT_EQ(m_view.FullRows(), expected);
}

TEST_F(WindowLogicTest, TheCompletionShowsWhatTheSearchFound) {
  const struct {
    const char* name;
    Strings found;  // newest first
    Strings rows;
    Strings opened;
  } cases[] = {
      {"nothing", {}, {kNoServerRow}, {}},
      {"the lone server is opened", {kServerA}, {kServerA}, {kServerA}},
      {"two are listed and none opened", {kServerB, kServerA}, {kServerB, kServerA}, {}},
  };
  for (const auto& c : cases) {
    CRecordingView view(m_ui);
    CMainWindowLogic logic(view, [](const std::string&) { return std::string(); });
    m_ui.Run([&] {
      logic.ShowSearchStarted();
      for (auto url = c.found.rbegin(); url != c.found.rend(); ++url)
        logic.ShowServerFound({*url, {}, {}});
      logic.ShowSearchFinished(c.found);
      logic.ShowSearchEnded();
    });
    EXPECT_EQ(view.Rows(), c.rows) << c.name;
    EXPECT_EQ(view.Opened(), c.opened) << c.name;
    EXPECT_EQ(view.Log(), Strings{kSearchComplete}) << c.name;
  }
}

TEST_F(WindowLogicTest, RememberedServersThatAnswerAreListedLastStoredOnTop) {
  m_live = {kServerA, kServerC};
  Open({kServerA, kServerB, kServerC});
  ASSERT_TRUE(WaitForRememberedServers());

  const std::vector<CRecordingView::SRow> expected = {{kServerC, ""}, {kServerA, ""}};
  EXPECT_EQ(m_view.FullRows(), expected);
  EXPECT_EQ(GetConfigStore()->m_serverUrls, (Strings{kServerA, kServerB, kServerC}));
}

TEST_F(WindowLogicTest, WithoutRememberedServersTheListOpensEmpty) {
  Open({});
  ASSERT_TRUE(WaitForRememberedServers());
  EXPECT_TRUE(m_view.Rows().empty());
}

// A list written by hand, as the store reads it: blanks after "ip=" and around the entries
// ignored, an entry that is no http:// server address never listed (even one that would answer),
// and only the first "ip=" line counted.
struct HandWrittenListCase {
  const char* name;
  std::string ipLines;
  Strings rows;  // top first
};

class HandWrittenListTest : public WindowLogicTest,
                            public testing::WithParamInterface<HandWrittenListCase> {};

TEST_P(HandWrittenListTest, ListsWhatTheStoreKeeps) {
  m_live = {kServerA, kServerB, kServerC, "ftp://127.0.0.31/tarvolo", "127.0.0.33/tarvolo"};
  ASSERT_TRUE(WriteFile(m_directory.File("conf.dat"),
                        "[USER]\r\n" + GetParam().ipLines + "\r\n[SYSTEM]\r\n"));
  CreateConfigStore();
  m_ui.Run([&] { m_logic.OnInitDialog({0x7F000001}); });
  ASSERT_TRUE(WaitForRememberedServers());
  EXPECT_EQ(m_view.Rows(), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandWrittenListTest,
    testing::Values(
        HandWrittenListCase{
            "BlankAfterTheSeparator", "ip=" + kServerA + "; " + kServerB, {kServerB, kServerA}},
        HandWrittenListCase{"BlankAfterIp", "ip= " + kServerA, {kServerA}},
        HandWrittenListCase{"BlanksAndTabsAroundEach",
                            "ip=\t" + kServerA + " ;\t" + kServerC + " ",
                            {kServerC, kServerA}},
        HandWrittenListCase{"NoServerAddresses",
                            "ip=ftp://127.0.0.31/tarvolo;" + kServerB + "; 127.0.0.33/tarvolo",
                            {kServerB}},
        HandWrittenListCase{"SecondIpLine", "ip=" + kServerA + "\r\nip=" + kServerC, {kServerA}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DoubleClickCase {
  const char* name;
  Strings rowsTopFirst;
  int selected;        // the topmost selected row, -1 for none
  const char* opened;  // null: nothing handed to the opener
  bool asksToSelect;
};

class DoubleClickTest : public WindowLogicTest,
                        public testing::WithParamInterface<DoubleClickCase> {};

TEST_P(DoubleClickTest, OpensTheTopmostSelectedRowWhenItIsAServer) {
  const DoubleClickCase& c = GetParam();
  Strings oldestFirst(c.rowsTopFirst.rbegin(), c.rowsTopFirst.rend());
  ListFound(oldestFirst);
  m_view.SetSelectedRow(c.selected);
  m_ui.Run([this] { m_logic.OnDblclkServerList(); });

  EXPECT_EQ(m_view.Opened(), c.opened != nullptr ? Strings{c.opened} : Strings{});
  EXPECT_EQ(m_view.Messages(), c.asksToSelect ? Strings{kSelectHostFirst} : Strings{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleClickTest,
    testing::Values(
        DoubleClickCase{"ServerRow", {kServerA, kServerB}, 1, kServerB.c_str(), false},
        DoubleClickCase{"NothingSelected", {kServerA, kServerB}, -1, nullptr, true},
        DoubleClickCase{
            "TopmostSelectedOfSeveral", {"x", kServerA, kServerB}, 1, kServerA.c_str(), false},
        DoubleClickCase{"SearchingRow", {kSearchingRow}, 0, nullptr, false},
        // A status row is no address: the opener would take its text for a file name.
        DoubleClickCase{"NoServerRow", {kNoServerRow}, 0, nullptr, false},
        DoubleClickCase{"HttpsRow", {"https://127.0.0.34/tarvolo"}, 0, nullptr, false},
        DoubleClickCase{"HttpxRow", {"httpx://127.0.0.34/tarvolo"}, 0, nullptr, false},
        DoubleClickCase{"FileRow", {"file:///etc/passwd"}, 0, nullptr, false},
        DoubleClickCase{"AddressWithoutScheme", {"127.0.0.35/tarvolo"}, 0, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowLogicTest, HelpOpensTheHelpPage) {
  m_ui.Run([this] { m_logic.OnHelpPage(); });
  EXPECT_EQ(m_view.Opened(), Strings{HelpPageUrl});
  EXPECT_TRUE(std::string(HelpPageUrl).ends_with("/help/fireware.html"));
}

// What a search disables, in which order, and where the focus is before, during and after it.
class SearchControlsTest : public WindowLogicTest {
 protected:
  void Start() {
    m_ui.Run([this] { m_logic.ShowSearchStarted(); });
  }
  void End() {
    m_ui.Run([this] { m_logic.ShowSearchEnded(); });
  }
};

TEST_F(SearchControlsTest, ASearchSwitchesItsControlsInOrderAndTheStopTheOtherWay) {
  Open();
  const std::size_t before = m_view.EnableCalls().size();
  Start();
  End();
  const std::vector<std::pair<int, bool>> all = m_view.EnableCalls();
  const std::vector<std::pair<int, bool>> calls(all.begin() + static_cast<std::ptrdiff_t>(before),
                                                all.end());
  const std::vector<std::pair<int, bool>> expected = {
      {kIdStartSearch, false}, {kIdTimeoutEdit, false}, {kIdTimeoutSpin, false},
      {kIdIpStart, false},     {kIdIpEnd, false},       {kIdStopSearch, true},
      {kIdStartSearch, true},  {kIdTimeoutEdit, true},  {kIdTimeoutSpin, true},
      {kIdIpStart, true},      {kIdIpEnd, true},        {kIdStopSearch, false}};
  EXPECT_EQ(calls, expected);
}

TEST_F(SearchControlsTest, TheFocusLeavesTheStartForTheListAndComesBack) {
  Open();
  ASSERT_EQ(m_view.Focus(), kIdStartSearch);
  Start();
  EXPECT_EQ(m_view.Focus(), kIdServerList) << "the next tab stop, not nowhere";
  End();
  EXPECT_EQ(m_view.Focus(), kIdStartSearch);
}

TEST_F(SearchControlsTest, AFocusTheUserMovedDuringTheSearchStaysWhereTheUserPutIt) {
  Open();
  Start();
  m_view.SetFocus(kIdHelp);
  End();
  EXPECT_EQ(m_view.Focus(), kIdHelp);
}

TEST_F(SearchControlsTest, AFocusOutsideTheSearchControlsIsLeftAlone) {
  Open();
  m_view.SetFocus(kIdHelp);
  Start();
  EXPECT_EQ(m_view.Focus(), kIdHelp);
  End();
  EXPECT_EQ(m_view.Focus(), kIdHelp);
}

TEST_F(SearchControlsTest, TheProgressBarCountsTheSweepThenTurnsBusyAndGoes) {
  Open();
  Start();
  SSearchProgressView shown = m_view.ProgressShown().back();
  EXPECT_TRUE(shown.visible);
  EXPECT_TRUE(shown.busy) << "nothing counted yet";
  EXPECT_EQ(shown.text, kSearchingRow);

  m_logic.ReportSweepProgress(3, 254);  // the sweep thread's report, without the UI thread
  m_ui.Run([this] { m_logic.OnProgressTick(); });
  shown = m_view.ProgressShown().back();
  EXPECT_FALSE(shown.busy);
  EXPECT_EQ(shown.value, 3);
  EXPECT_EQ(shown.maximum, 254);
  EXPECT_EQ(shown.text, std::string(kSearchingRow) + " 3/254");

  m_logic.ReportSweepEnded();
  m_ui.Run([this] { m_logic.OnProgressTick(); });
  EXPECT_TRUE(m_view.ProgressShown().back().busy) << "the last probes run";

  End();
  EXPECT_FALSE(m_view.ProgressShown().back().visible);
  Start();
  EXPECT_TRUE(m_view.ProgressShown().back().busy) << "a new search counts from nothing";
}

// A search that cannot send says so instead of finding nothing: with the port held by another
// copy the start tries it again and, when it is still held, shows the failure and starts no
// sweep; once the other copy has gone the start binds it and searches; a sweep whose every
// request fails (no route to its network) shows the failure and gives the list back as it was.
// None of them saves anything.
TEST_F(WindowLogicTest, ASearchThatCannotSendSaysSoAndKeepsTheList) {
  TREVASK_SKIP_UNLESS(InOwnNetworkNamespace(), "needs a network namespace of its own (root)");
  CNodeStatusResponders nbns;
  ASSERT_TRUE(nbns.Add("127.0.0.9", CNodeStatusResponders::EAnswer::kNodeStatus));
  ASSERT_TRUE(nbns.Start());
  CHttpTestServer server;
  server.ServeStatus(kVersionPath, 200, "1.0");
  ASSERT_TRUE(server.Start("127.0.0.9", 80));
  m_live = {kServerA};
  const struct {
    const char* name;
    bool portHeldAtStart;
    std::uint32_t address;
    Strings messages;
    Strings rows;
    int watched;
    int searches;
  } cases[] = {
      {"the port still held",
       true,
       0x7F000001,
       {kNetworkInitFailed, kNetworkInitFailed},
       {kServerA},
       0,
       0},
      {"the port freed before the start",
       false,
       0x7F000001,
       {kNetworkInitFailed},
       {"http://127.0.0.9/tarvolo"},
       1,
       1},
      {"no request can be sent",
       false,
       0x0AFA0001,
       {kNetworkInitFailed, kNetworkInitFailed},
       {kServerA},
       1,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveServers({kServerA});
    CreateConfigStore();
    auto holder = std::make_unique<CUDP>();
    ASSERT_TRUE(holder->Create(kSearchLocalPort));
    CRecordingView view(m_ui);
    CMainWindowLogic logic(view, [this](const std::string& url) {
      return m_live.count(url) != 0 ? std::string("1.0.0.1") : std::string();
    });
    m_ui.Run([&] {
      EXPECT_FALSE(logic.CreateSocket());
      logic.OnInitDialog({c.address});
    });
    ASSERT_TRUE(WaitForRememberedServers(logic));
    ASSERT_EQ(view.Rows(), Strings{kServerA});
    view.SetWaits(1, {});
    if (!c.portHeldAtStart) holder.reset();
    // The sweep's answers reach the search as the front end's notifier would hand them over.
    m_ui.Run([&] {
      logic.OnStartSearch();
      if (logic.Socket().IsOpen()) {
        m_ui.Watch(logic.Socket().Descriptor(), [&logic] { logic.Socket().OnReceive(); });
      }
    });
    EXPECT_TRUE(view.WaitForIdle(c.searches));

    EXPECT_EQ(view.Messages(), c.messages);
    EXPECT_EQ(view.Rows(), c.rows);
    EXPECT_EQ(view.WatchCount(), c.watched);
    EXPECT_EQ(SavedServers(), c.rows.front() == kServerA ? Strings{kServerA} : c.rows);
    m_ui.Run([&] { logic.ShutdownSearch(); });
    m_ui.Watch(-1, nullptr);
    DestroyConfigStore();
  }
}

// The remembered servers are asked over HTTP for real here: web servers that hold every request
// at a gate. Closing the window must close those connections before any server answers.
TEST_F(WindowLogicTest, ClosingTheWindowAbortsTheRememberedServersBeingAsked) {
  TREVASK_SKIP_UNLESS(InOwnNetworkNamespace(), "needs a network namespace of its own (root)");
  const Strings hosts = {"127.0.0.20", "127.0.0.21", "127.0.0.22"};
  CGatedWebServers servers(0);
  ASSERT_TRUE(servers.Start(hosts));
  Strings remembered;
  for (const std::string& host : hosts) remembered.push_back("http://" + host + "/tarvolo");
  CRecordingView view(m_ui);
  CMainWindowLogic logic(view);  // the program's own probe of a remembered server
  SaveServers(remembered);
  CreateConfigStore();
  // The gate opens when the window's calls are cancelled, after the probes were aborted: a probe
  // still connected then would be answered.
  view.SetOnCancel([&servers] { servers.Open(); });
  m_ui.Run([&] { logic.OnInitDialog({0x7F000001}); });
  ASSERT_TRUE(servers.WaitForHeld(3));

  m_ui.Run([&] { logic.ShutdownSearch(); });
  ASSERT_TRUE(servers.WaitForEnded(3));
  servers.Stop();
  EXPECT_EQ(servers.Gone(), 3);
  EXPECT_EQ(servers.Answered(), 0);
  EXPECT_TRUE(view.Rows().empty());
}

}  // namespace
