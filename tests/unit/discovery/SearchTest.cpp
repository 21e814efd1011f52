// Whole searches on loopback: node-status stand-ins on 127.0.0.x:137, HTTP servers on
// 127.0.0.x:80/81, the search socket on 4321, and a recording window on a fake UI thread.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConfigStore.h"
#include "FakeUiThread.h"
#include "HttpTestServer.h"
#include "ModuleDirectoryForTesting.h"
#include "NodeStatusResponders.h"
#include "PrivateNetwork.h"
#include "ProbeServer.h"
#include "RecordingView.h"
#include "Search.h"
#include "SearchFixture.h"
#include "TestEnvironment.h"
#include "WindowTexts.h"

namespace {

using EAnswer = CNodeStatusResponders::EAnswer;
using Strings = std::vector<std::string>;

// A host that answers ends its wait at once; this only bounds a wait that goes wrong.
constexpr int kAnsweringHostWait = 10000;
constexpr int kSilentHostWait = 1;

// One swept host: how it answers the node-status request and where it serves the version file.
struct Host {
  std::string address;
  EAnswer answer;
  bool servesOn80 = false;
  bool servesOn81 = false;
};

class SearchTest : public CSearchFixture {
 protected:
  // Stand-ins for the hosts, then the waits: long for a host that answers, short otherwise.
  void AddHosts(const std::vector<Host>& hosts) {
    std::map<std::string, int> waits;
    for (const Host& host : hosts) {
      ASSERT_TRUE(m_nbns.Add(host.address, host.answer)) << host.address;
      const bool answers = host.answer != EAnswer::kSilent && host.answer != EAnswer::kOversized;
      if (answers) waits[host.address] = kAnsweringHostWait;
      if (host.servesOn80) ServeVersion(host.address, 80);
      if (host.servesOn81) ServeVersion(host.address, 81);
    }
    ASSERT_TRUE(m_nbns.Start());
    m_view.SetWaits(kSilentHostWait, waits);
  }

  CHttpTestServer& ServeVersion(const std::string& address, unsigned short port) {
    auto server = std::make_unique<CHttpTestServer>();
    server->ServeStatus(kVersionPath, 200, "1.0.0.1");
    EXPECT_TRUE(server->Start(address, port)) << address << ":" << port;
    m_http.push_back(std::move(server));
    return *m_http.back();
  }

  // Starts a search on the UI thread and waits until it has given the controls back.
  void SearchOnce() {
    const int idleBefore = m_view.IdleCount();
    m_ui.Run([this] { m_logic.OnStartSearch(); });
    ASSERT_TRUE(m_view.WaitForIdle(idleBefore + 1)) << "the search did not end";
  }

  static Strings Sweep(int times) {
    Strings addresses;
    for (int pass = 0; pass < times; ++pass) {
      for (int host = 1; host <= 254; ++host)
        addresses.push_back("127.0.0." + std::to_string(host));
    }
    return addresses;
  }

  // The log below its top line, oldest first: the addresses in the order they were swept.
  Strings SweptAddresses() const { return SweptAddresses(m_view); }
  static Strings SweptAddresses(const CRecordingView& view) {
    Strings log = view.Log();
    if (!log.empty()) log.erase(log.begin());
    std::reverse(log.begin(), log.end());
    return log;
  }

  // Web servers on port 80 of the hosts that read each request and never answer.
  std::vector<CHttpTestServer*> ServeSilently(const std::vector<Host>& hosts) {
    std::vector<CHttpTestServer*> silent;
    for (const Host& host : hosts) {
      auto server = std::make_unique<CHttpTestServer>();
      server->ServeSilence(kVersionPath);
      EXPECT_TRUE(server->Start(host.address, 80)) << host.address;
      silent.push_back(server.get());
      m_http.push_back(std::move(server));
    }
    return silent;
  }

  std::vector<std::unique_ptr<CHttpTestServer>> m_http;
};

struct OutcomeCase {
  const char* name;
  std::vector<Host> hosts;
  Strings rows;    // the server list at the end, top first
  Strings opened;  // what was handed to the opener
  Strings saved;   // conf.dat afterwards
};

const OutcomeCase kOutcomeCases[] = {
    {"NoAnswer", {}, {kNoServerRow}, {}, kEarlierServers},
    {"HostsButNoServer",
     {{"127.0.0.5", EAnswer::kNodeStatus}, {"127.0.0.6", EAnswer::kNodeStatus}},
     {kNoServerRow},
     {},
     kEarlierServers},
    {"OneServer",
     {{"127.0.0.5", EAnswer::kNodeStatus}, {"127.0.0.9", EAnswer::kNodeStatus, true}},
     {"http://127.0.0.9/tarvolo"},
     {"http://127.0.0.9/tarvolo"},
     {"http://127.0.0.9/tarvolo"}},
    {"OnlyOnPort81",
     {{"127.0.0.9", EAnswer::kNodeStatus, false, true}},
     {"http://127.0.0.9:81/tarvolo"},
     {"http://127.0.0.9:81/tarvolo"},
     {"http://127.0.0.9:81/tarvolo"}},
    {"OnBothPortsListedOnceWithoutPort",
     {{"127.0.0.9", EAnswer::kNodeStatus, true, true}},
     {"http://127.0.0.9/tarvolo"},
     {"http://127.0.0.9/tarvolo"},
     {"http://127.0.0.9/tarvolo"}},
    {"GarbageAnswerStillQueuesItsSender",
     {{"127.0.0.9", EAnswer::kGarbage, true}},
     {"http://127.0.0.9/tarvolo"},
     {"http://127.0.0.9/tarvolo"},
     {"http://127.0.0.9/tarvolo"}},
    // The oversized answer is served before the one of .200, so it has been received by then.
    {"OversizedAnswerQueuesNothing",
     {{"127.0.0.9", EAnswer::kOversized, true}, {"127.0.0.200", EAnswer::kNodeStatus}},
     {kNoServerRow},
     {},
     kEarlierServers},
    {"AnswerInTheLastWaitIsStillProbed",
     {{"127.0.0.254", EAnswer::kNodeStatus, true}},
     {"http://127.0.0.254/tarvolo"},
     {"http://127.0.0.254/tarvolo"},
     {"http://127.0.0.254/tarvolo"}},
    {"AnswerSentTwiceInARowIsProbedOnce",
     {{"127.0.0.9", EAnswer::kTwice, true}},
     {"http://127.0.0.9/tarvolo"},
     {"http://127.0.0.9/tarvolo"},
     {"http://127.0.0.9/tarvolo"}},
};

class SearchOutcomeTest : public SearchTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(SearchOutcomeTest, ListsSavesAndOpensWhatItFound) {
  const OutcomeCase& c = GetParam();
  AddHosts(c.hosts);
  SearchOnce();

  EXPECT_EQ(m_view.Rows(), c.rows);
  EXPECT_EQ(m_view.Opened(), c.opened);
  EXPECT_EQ(SavedServers(), c.saved);
  EXPECT_EQ(m_view.Log().front(), kSearchComplete);
  EXPECT_EQ(SweptAddresses(), Sweep(1));
  EXPECT_EQ(m_view.ControlStates(), (std::vector<bool>{false, true}));
  EXPECT_TRUE(m_view.Messages().empty());
  Strings progress;
  for (int swept = 1; swept <= 254; ++swept) progress.push_back(std::to_string(swept) + "/254");
  progress.push_back("ended");
  EXPECT_EQ(m_logic.Progress(), progress);
  // Every server was probed exactly once on the port it was listed with, and never beyond it.
  for (const auto& server : m_http) {
    const std::string url = server->Port() == 80 ? "http://" + server->Address() + "/tarvolo"
                                                 : "http://" + server->Address() + ":81/tarvolo";
    const auto listed = std::count(c.rows.begin(), c.rows.end(), url);
    EXPECT_EQ(server->RequestCount(), static_cast<std::size_t>(listed)) << url;
  }
}

INSTANTIATE_TEST_SUITE_P(Search, SearchOutcomeTest, testing::ValuesIn(kOutcomeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchTest, TwoServersAreListedAndSavedNewestFirstAndNoneIsOpened) {
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true},
            {"127.0.0.10", EAnswer::kNodeStatus},
            {"127.0.0.11", EAnswer::kNodeStatus, false, true}});
  SearchOnce();

  Strings newestFirst = m_view.Found();
  std::reverse(newestFirst.begin(), newestFirst.end());
  Strings expected = {"http://127.0.0.11:81/tarvolo", "http://127.0.0.9/tarvolo"};
  Strings listed = m_view.Rows();
  EXPECT_EQ(listed, newestFirst);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(SavedServers(), newestFirst);
  EXPECT_TRUE(m_view.Opened().empty());
}

// Web servers that misbehave cost a worker at most the probe time limit each; the search still
// ends, and a 200 whose body never completes counts as a server.
TEST_F(SearchTest, MisbehavingWebServersStillLetTheSearchComplete) {
  struct Misbehaving {
    std::string address;
    std::function<void(CHttpTestServer&)> serve;
    bool listed;
  };
  const std::vector<Misbehaving> servers = {
      {"127.0.0.9", [](CHttpTestServer& s) { s.ServeStall(kVersionPath, 200, "1.0"); }, true},
      {"127.0.0.10", [](CHttpTestServer& s) { s.ServeRedirectLoop(kVersionPath); }, false},
      {"127.0.0.11", [](CHttpTestServer& s) { s.ServeGarbage(kVersionPath, "\x16\x03\x01junk"); },
       false},
      {"127.0.0.12",
       [](CHttpTestServer& s) {
         s.ServeEndlessBody(kVersionPath, 4096, std::chrono::milliseconds(1));
       },
       true},
      {"127.0.0.13", [](CHttpTestServer& s) { s.ServeSilence(kVersionPath); }, false},
      {"127.0.0.14", [](CHttpTestServer& s) { s.ServeStatus(kVersionPath, 500, "oops"); }, false},
  };
  std::vector<Host> hosts;
  for (const Misbehaving& server : servers) {
    hosts.push_back({server.address, EAnswer::kNodeStatus});
  }
  AddHosts(hosts);
  Strings expected;
  for (const Misbehaving& server : servers) {
    for (unsigned short port : {80, 81}) {
      auto http = std::make_unique<CHttpTestServer>();
      server.serve(*http);
      ASSERT_TRUE(http->Start(server.address, port));
      m_http.push_back(std::move(http));
    }
    if (server.listed) expected.push_back("http://" + server.address + "/tarvolo");
  }
  SearchOnce();

  Strings listed = m_view.Rows();
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(m_view.Log().front(), kSearchComplete);
}

// A datagram to the search socket from address, as a spoofed or foreign answer would come.
void SendToSearchFrom(const std::string& address) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, address.c_str(), &local.sin_addr);
  sockaddr_in search{};
  search.sin_family = AF_INET;
  search.sin_port = htons(kSearchLocalPort);
  search.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0) << address;
  EXPECT_EQ(sendto(fd, "answer", 6, 0, reinterpret_cast<const sockaddr*>(&search), sizeof search),
            6);
  close(fd);
}

// Nobody outside the swept prefix was asked: such a sender is neither probed nor listed, and
// its datagram does not end the sweep's wait.
TEST_F(SearchTest, SenderOutsideTheSweptPrefixIsNotQueued) {
  AddHosts({{"127.0.0.5", EAnswer::kSilent}});
  CHttpTestServer& foreign = ServeVersion("127.0.1.9", 80);
  m_view.SetOnLogLine([](const std::string& line) {
    if (line == "127.0.0.5") SendToSearchFrom("127.0.1.9");
  });
  SearchOnce();

  EXPECT_EQ(m_view.Rows(), Strings{kNoServerRow});
  EXPECT_EQ(foreign.RequestCount(), 0u);
  EXPECT_EQ(SavedServers(), kEarlierServers);
}

// Between searches the socket is drained and nothing is kept: no queue, no reply event.
TEST_F(SearchTest, DatagramsWhileIdleAreDropped) {
  AddHosts({});
  CHttpTestServer& host = ServeVersion("127.0.0.9", 80);
  auto sendAndDrain = [&] {
    g_hReplyEvent.Reset();
    for (int i = 0; i < 3; ++i) SendToSearchFrom("127.0.0.9");
    // Reads whatever the socket's own notifications have not read yet.
    for (int i = 0; i < 3; ++i) m_ui.Run([this] { m_logic.Socket().OnReceive(); });
    EXPECT_FALSE(g_hReplyEvent.Wait(0));
  };
  sendAndDrain();
  SearchOnce();
  sendAndDrain();

  EXPECT_EQ(m_view.Rows(), Strings{kNoServerRow});
  EXPECT_EQ(host.RequestCount(), 0u);
}

// A reply event left set before the search starts (by a window shut down earlier in the process,
// or by an answer after the previous search's last wait) does not end its first wait: the round
// of 127.0.0.1 would otherwise end at once and the sweep run one answer behind.
TEST_F(SearchTest, AReplyEventLeftSetBeforeTheStartIsCleared) {
  AddHosts({});
  const int idleBefore = m_view.IdleCount();
  bool signalledAtTheStart = true;
  m_ui.Run([&] {
    g_hReplyEvent.Set();
    m_logic.OnStartSearch();
    // The sweep is held at its first log line until this returns, so it has not waited yet.
    signalledAtTheStart = g_hReplyEvent.Wait(0);
  });
  ASSERT_TRUE(m_view.WaitForLogLine("127.0.0.1"));
  m_ui.Run([this] { m_logic.OnStopSearch(); });
  ASSERT_TRUE(m_view.WaitForIdle(idleBefore + 1));

  EXPECT_FALSE(signalledAtTheStart);
}

// A sender flooding the socket with answers is queued once and probed once.
TEST_F(SearchTest, FloodOfAnswersFromOneSenderQueuesItOnce) {
  AddHosts({{"127.0.0.9", EAnswer::kFlood, true}});
  SearchOnce();

  EXPECT_EQ(m_view.Rows(), Strings{"http://127.0.0.9/tarvolo"});
  EXPECT_EQ(m_http.front()->RequestCount(), 1u);
}

// Two addresses of the machine in one /24: that network is asked once per round, each host once,
// and the single server opened.
TEST_F(SearchTest, APrefixListedTwiceIsAskedOncePerRound) {
  m_ui.Run([this] { m_logic.OnInitDialog({kLocalAddress, kLocalAddress + 1}); });
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true}, {"127.0.0.10", EAnswer::kNodeStatus}});
  SearchOnce();

  EXPECT_EQ(m_nbns.RequestsTo("127.0.0.9"), 1);
  EXPECT_EQ(SweptAddresses(), Sweep(1));
  const Strings progress = m_logic.Progress();
  ASSERT_EQ(progress.size(), 255u);
  EXPECT_EQ(progress[0], "1/254");
  EXPECT_EQ(progress[253], "254/254");
  EXPECT_EQ(m_view.Rows(), Strings{"http://127.0.0.9/tarvolo"});
  EXPECT_EQ(m_view.Opened(), Strings{"http://127.0.0.9/tarvolo"});
  EXPECT_EQ(SavedServers(), Strings{"http://127.0.0.9/tarvolo"});
  EXPECT_EQ(m_http.front()->RequestCount(), 1u);
}

// The machine on three networks: host 1 of each, one wait, host 2 of each, and so on; a server on
// every network is found and the three are saved newest first.
TEST_F(SearchTest, EveryNetworkIsAskedOncePerRoundInTheOrderOfTheAddresses) {
  m_ui.Run([this] { m_logic.OnInitDialog({kLocalAddress, 0x7F000101, 0x7F000201}); });
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true},
            {"127.0.1.9", EAnswer::kNodeStatus, true},
            {"127.0.2.200", EAnswer::kNodeStatus, true}});
  SearchOnce();

  Strings expected;
  for (int host = 1; host <= 254; ++host) {
    for (const char* prefix : {"127.0.0.", "127.0.1.", "127.0.2."})
      expected.push_back(prefix + std::to_string(host));
  }
  EXPECT_EQ(SweptAddresses(), expected);
  const Strings progress = m_logic.Progress();
  ASSERT_EQ(progress.size(), 255u);
  EXPECT_EQ(progress[0], "3/762");
  EXPECT_EQ(progress[253], "762/762");
  Strings rows = m_view.Rows();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (Strings{"http://127.0.0.9/tarvolo", "http://127.0.1.9/tarvolo",
                           "http://127.0.2.200/tarvolo"}));
  EXPECT_EQ(SavedServers().size(), 3u);
  EXPECT_EQ(SavedServers().front(), "http://127.0.2.200/tarvolo") << "the last found on top";
}

// The round opened by 127.0.0.9 would wait ten minutes; the answer of another network's host in
// that round ends it, and the sweep goes on (a wait that ran out would hit the test's limit).
TEST_F(SearchTest, AnAnswerFromAnyHostOfTheRoundEndsItsWait) {
  m_ui.Run([this] { m_logic.OnInitDialog({kLocalAddress, 0x7F000101}); });
  AddHosts({{"127.0.1.9", EAnswer::kNodeStatus, true}});
  m_view.SetWaits(kSilentHostWait, {{"127.0.0.9", 600000}});
  SearchOnce();

  EXPECT_EQ(m_view.Rows(), Strings{"http://127.0.1.9/tarvolo"});
  EXPECT_EQ(SweptAddresses().size(), 508u);
}

// The only server of the network is also the last host queued: the next search finds it again.
TEST_F(SearchTest, SecondSearchFindsTheSameSingleServerAgain) {
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true}});
  SearchOnce();
  SearchOnce();

  EXPECT_EQ(m_view.Rows(), Strings{"http://127.0.0.9/tarvolo"});
  EXPECT_EQ(m_view.Opened(), Strings(2, "http://127.0.0.9/tarvolo"));
  EXPECT_EQ(m_view.Log().front(), kSearchComplete);
  EXPECT_EQ(m_http.front()->RequestCount(), 2u);
}

// The stop ends the sweep before its next address. The workers finish the probes they are in and
// take no further host; the search then ends without completing: nothing saved, nothing opened.
TEST_F(SearchTest, StopDuringTheSweepEndsBeforeTheNextAddressAndTheNextStartSweepsAll) {
  // Five servers that think a while keep the five workers busy; .16 is queued behind them. The
  // stop comes at .17, within a few addresses of them, so that their probes outlast the sweep
  // however busy the machine.
  std::vector<Host> hosts;
  for (int host = 11; host <= 16; ++host)
    hosts.push_back({"127.0.0." + std::to_string(host), EAnswer::kNodeStatus});
  hosts.push_back({"127.0.0.200", EAnswer::kNodeStatus});
  AddHosts(hosts);
  std::vector<CHttpTestServer*> busy;
  for (int host = 11; host <= 15; ++host) {
    auto server = std::make_unique<CHttpTestServer>();
    server->ServeStatus(kVersionPath, 200, "1.0.0.1", std::chrono::milliseconds(1500));
    ASSERT_TRUE(server->Start("127.0.0." + std::to_string(host), 80));
    busy.push_back(server.get());
    m_http.push_back(std::move(server));
  }
  CHttpTestServer& queued = ServeVersion("127.0.0.16", 80);
  m_view.SetOnLogLine([&](const std::string& line) {
    if (line != "127.0.0.17") return;
    for (CHttpTestServer* server : busy) EXPECT_TRUE(server->WaitForRequests(1));
    m_logic.OnStopSearch();
  });
  SearchOnce();

  const Strings log = m_view.Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], kSearchInterrupted);
  EXPECT_EQ(log[1], "127.0.0.17");
  EXPECT_EQ(m_nbns.RequestsTo("127.0.0.200"), 0);
  const Strings progress = m_logic.Progress();
  ASSERT_EQ(progress.size(), 18u);
  EXPECT_EQ(progress[16], "17/254");
  EXPECT_EQ(progress[17], "ended");
  Strings rows = m_view.Rows();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (Strings{"http://127.0.0.11/tarvolo", "http://127.0.0.12/tarvolo",
                           "http://127.0.0.13/tarvolo", "http://127.0.0.14/tarvolo",
                           "http://127.0.0.15/tarvolo"}));
  EXPECT_EQ(queued.RequestCount(), 0u) << "no host may be taken after a stop";
  EXPECT_EQ(m_view.ControlStates(), (std::vector<bool>{false, true}));
  EXPECT_TRUE(m_view.Opened().empty());
  EXPECT_EQ(SavedServers(), kEarlierServers);

  m_view.SetOnLogLine(nullptr);
  SearchOnce();
  EXPECT_EQ(SweptAddresses(), Sweep(1));
  EXPECT_EQ(m_view.Log().front(), kSearchComplete);
  EXPECT_EQ(m_view.Rows().size(), 6u);
}

// A server is listed while the sweep still runs: the sweep is held at .200 until it is.
TEST_F(SearchTest, ServerIsListedWhileTheSweepGoesOn) {
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true}});
  m_view.SetWaits(kSilentHostWait, {{"127.0.0.200", kAnsweringHostWait}});
  bool found = false;
  Strings logWhenFound;
  m_view.SetOnServerFound([&](const std::string&) {
    found = true;
    logWhenFound = m_view.Log();
    g_hReplyEvent.Set();  // ends the wait at .200
  });
  m_view.SetOnLogLine([&](const std::string& line) {
    if (line == "127.0.0.200" && found) g_hReplyEvent.Set();
  });
  SearchOnce();

  ASSERT_FALSE(logWhenFound.empty());
  EXPECT_EQ(std::find(logWhenFound.begin(), logWhenFound.end(), "127.0.0.201"), logWhenFound.end());
  EXPECT_EQ(m_view.Rows(), Strings{"http://127.0.0.9/tarvolo"});
  EXPECT_EQ(m_view.Log().front(), kSearchComplete);
}

// Closing the window while the sweep runs and every worker waits on a server that never
// answers: everything is joined at once, and nothing is saved or opened.
TEST_F(SearchTest, ShutdownDuringTheSweepWithProbesInFlightJoinsAndSavesNothing) {
  std::vector<Host> hosts;
  for (int host = 20; host < 20 + PROBE_WORKER_COUNT; ++host)
    hosts.push_back({"127.0.0." + std::to_string(host), EAnswer::kNodeStatus});
  AddHosts(hosts);
  // No answer from .100: the sweep sits in a wait of 10 s there.
  m_view.SetWaits(kSilentHostWait, {{"127.0.0.100", kAnsweringHostWait}});
  const std::vector<CHttpTestServer*> silent = ServeSilently(hosts);
  m_ui.Run([this] { m_logic.OnStartSearch(); });
  for (CHttpTestServer* server : silent) ASSERT_TRUE(server->WaitForRequests(1));
  ASSERT_TRUE(m_view.WaitForLogLine("127.0.0.100"));
  m_ui.Run([this] { m_logic.ShutdownSearch(); });

  EXPECT_EQ(m_view.IdleCount(), 0);
  EXPECT_EQ(m_view.Log().front(), "127.0.0.100");
  EXPECT_TRUE(m_view.Rows() == Strings{kSearchingRow});
  EXPECT_TRUE(m_view.Opened().empty());
  EXPECT_EQ(SavedServers(), kEarlierServers);
}

// Another program holds the port: nothing can be sent, so no address is waited for (each wait
// would be 10 s) and the search ends with nothing found.
TEST_F(SearchTest, WithoutItsSocketTheSearchCompletesWithoutSendingOrWaiting) {
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true}});
  m_view.SetWaits(kAnsweringHostWait, {});
  CRecordingView view(m_ui);
  view.SetWaits(kAnsweringHostWait, {});
  CMainWindowLogic unbound(view);
  m_ui.Run([&] {
    EXPECT_FALSE(unbound.CreateSocket());
    unbound.OnInitDialog({kLocalAddress});
  });
  EXPECT_EQ(view.Messages(), Strings{kNetworkInitFailed});
  m_ui.Run([&] { unbound.OnStartSearch(); });
  ASSERT_TRUE(view.WaitForIdle(1));

  EXPECT_EQ(SweptAddresses(view), Sweep(1));
  EXPECT_EQ(m_nbns.RequestsTo("127.0.0.9"), 0);
  EXPECT_EQ(view.Rows(), Strings{kNoServerRow});
  EXPECT_EQ(SavedServers(), kEarlierServers);
  m_ui.Run([&] { unbound.ShutdownSearch(); });
}

TEST_F(SearchTest, WithoutPrefixesTheStartOnlyShowsTheMessage) {
  CRecordingView view(m_ui);
  CMainWindowLogic withoutNetworks(view);
  m_ui.Run([&] {
    withoutNetworks.OnInitDialog({});
    withoutNetworks.OnStartSearch();
  });
  EXPECT_EQ(view.Messages(), Strings{kNoLocalAddress});
  EXPECT_TRUE(view.ControlStates().empty());
  EXPECT_TRUE(view.Rows().empty());
  EXPECT_TRUE(view.Log().empty());
  m_ui.Run([&] { withoutNetworks.ShutdownSearch(); });
}

// Closing the window while every worker waits on a server that never answers: the stop command
// does not end the probing, the shutdown does, at once, and nothing is saved or opened.
TEST_F(SearchTest, ShutdownDuringProbingJoinsAndSavesNothing) {
  std::vector<Host> hosts;
  for (int host = 20; host < 20 + PROBE_WORKER_COUNT + 2; ++host) {
    hosts.push_back({"127.0.0." + std::to_string(host), EAnswer::kNodeStatus});
  }
  AddHosts(hosts);
  const std::vector<CHttpTestServer*> silent = ServeSilently(hosts);
  m_ui.Run([this] { m_logic.OnStartSearch(); });
  for (int worker = 0; worker < PROBE_WORKER_COUNT; ++worker) {
    ASSERT_TRUE(silent[worker]->WaitForRequests(1)) << "worker " << worker << " never probed";
  }

  m_ui.Run([this] { m_logic.OnStopSearch(); });
  m_ui.Run([this] { m_logic.ShutdownSearch(); });

  EXPECT_EQ(m_view.IdleCount(), 0);
  EXPECT_NE(m_view.Log().front(), kSearchComplete);
  EXPECT_TRUE(m_view.Opened().empty());
  EXPECT_EQ(SavedServers(), kEarlierServers);
  EXPECT_EQ(GetConfigStore()->m_serverUrls, kEarlierServers);
  std::size_t probes = 0;
  for (const CHttpTestServer* server : silent) probes += server->RequestCount();
  EXPECT_EQ(probes, static_cast<std::size_t>(PROBE_WORKER_COUNT)) << "no host after shutdown";
}

TEST_F(SearchTest, ShutdownDuringTheSweepEndsItsWaitAndLeavesEverythingAlone) {
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true}});
  // No answer from .3: the sweep sits in a wait of 10 s there when the window closes.
  m_view.SetWaits(kAnsweringHostWait,
                  {{"127.0.0.1", kSilentHostWait}, {"127.0.0.2", kSilentHostWait}});
  m_ui.Run([this] { m_logic.OnStartSearch(); });
  ASSERT_TRUE(m_view.WaitForLogLine("127.0.0.3"));
  m_ui.Run([this] { m_logic.ShutdownSearch(); });

  EXPECT_EQ(m_view.Log().front(), "127.0.0.3");
  EXPECT_EQ(m_view.Rows(), Strings{kSearchingRow});
  EXPECT_EQ(m_view.IdleCount(), 0);
  EXPECT_EQ(m_nbns.RequestsTo("127.0.0.9"), 0);
  EXPECT_EQ(SavedServers(), kEarlierServers);
  // A shut-down search starts no other.
  m_ui.Run([this] { m_logic.OnStartSearch(); });
  EXPECT_EQ(m_view.Log().front(), "127.0.0.3");
}

}  // namespace
