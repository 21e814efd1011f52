// Whole searches on loopback with nothing of a window around them: node-status stand-ins on
// 127.0.0.x:137, HTTP servers on 127.0.0.x:80/81, the search socket on 4321, and a recording
// search window on a fake UI thread.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HangGuard.h"
#include "HttpTestServer.h"
#include "RequestGate.h"
#include "SearchFixture.h"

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
    SetWaits(kSilentHostWait, waits);
  }

  CHttpTestServer& ServeVersion(const std::string& address, unsigned short port) {
    auto server = std::make_unique<CHttpTestServer>();
    server->ServeStatus(kVersionPath, 200, "1.0.0.1");
    EXPECT_TRUE(server->Start(address, port)) << address << ":" << port;
    m_http.push_back(std::move(server));
    return *m_http.back();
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

  static Strings Sweep(int times) {
    Strings addresses;
    for (int pass = 0; pass < times; ++pass) {
      for (int host = 1; host <= 254; ++host)
        addresses.push_back("127.0.0." + std::to_string(host));
    }
    return addresses;
  }

  // The search ran through: started and ended once, never interrupted.
  void ExpectCompleted() const {
    const Strings events = m_window.Events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), "started");
    EXPECT_EQ(events[events.size() - 2].rfind("finished", 0), 0u) << events[events.size() - 2];
    EXPECT_EQ(events.back(), "ended");
    EXPECT_EQ(std::count(events.begin(), events.end(), "interrupted"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "no local address"), 0);
    EXPECT_EQ(m_window.OffThreadCalls(), 0);
  }

  std::vector<std::unique_ptr<CHttpTestServer>> m_http;
};

struct OutcomeCase {
  const char* name;
  std::vector<Host> hosts;
  Strings found;  // what the completion says it found, newest first
  Strings saved;  // conf.dat afterwards
};

const OutcomeCase kOutcomeCases[] = {
    {"NoAnswer", {}, {}, kEarlierServers},
    {"HostsButNoServer",
     {{"127.0.0.5", EAnswer::kNodeStatus}, {"127.0.0.6", EAnswer::kNodeStatus}},
     {},
     kEarlierServers},
    {"OneServer",
     {{"127.0.0.5", EAnswer::kNodeStatus}, {"127.0.0.9", EAnswer::kNodeStatus, true}},
     {"http://127.0.0.9/tarvolo"},
     {"http://127.0.0.9/tarvolo"}},
    {"OnlyOnPort81",
     {{"127.0.0.9", EAnswer::kNodeStatus, false, true}},
     {"http://127.0.0.9:81/tarvolo"},
     {"http://127.0.0.9:81/tarvolo"}},
    {"OnBothPortsListedOnceWithoutPort",
     {{"127.0.0.9", EAnswer::kNodeStatus, true, true}},
     {"http://127.0.0.9/tarvolo"},
     {"http://127.0.0.9/tarvolo"}},
    {"GarbageAnswerStillQueuesItsSender",
     {{"127.0.0.9", EAnswer::kGarbage, true}},
     {"http://127.0.0.9/tarvolo"},
     {"http://127.0.0.9/tarvolo"}},
    // The oversized answer is served before the one of .200, so it has been received by then.
    {"OversizedAnswerQueuesNothing",
     {{"127.0.0.9", EAnswer::kOversized, true}, {"127.0.0.200", EAnswer::kNodeStatus}},
     {},
     kEarlierServers},
    {"AnswerInTheLastWaitIsStillProbed",
     {{"127.0.0.254", EAnswer::kNodeStatus, true}},
     {"http://127.0.0.254/tarvolo"},
     {"http://127.0.0.254/tarvolo"}},
    {"AnswerSentTwiceInARowIsProbedOnce",
     {{"127.0.0.9", EAnswer::kTwice, true}},
     {"http://127.0.0.9/tarvolo"},
     {"http://127.0.0.9/tarvolo"}},
};

class SearchOutcomeTest : public SearchTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(SearchOutcomeTest, ShowsAndSavesWhatItFound) {
  const OutcomeCase& c = GetParam();
  AddHosts(c.hosts);
  SearchOnce();

  ExpectCompleted();
  EXPECT_EQ(m_window.Finished(), std::vector<Strings>{c.found});
  EXPECT_EQ(SavedServers(), c.saved);
  EXPECT_EQ(m_window.Swept(), Sweep(1));
  Strings progress;
  for (int swept = 1; swept <= 254; ++swept) progress.push_back(std::to_string(swept) + "/254");
  progress.push_back("ended");
  EXPECT_EQ(m_window.Progress(), progress);
  // Every server was probed exactly once on the port it was found on, and never beyond it.
  for (const auto& server : m_http) {
    const std::string url = server->Port() == 80 ? "http://" + server->Address() + "/tarvolo"
                                                 : "http://" + server->Address() + ":81/tarvolo";
    const auto found = std::count(c.found.begin(), c.found.end(), url);
    EXPECT_EQ(server->RequestCount(), static_cast<std::size_t>(found)) << url;
  }
}

INSTANTIATE_TEST_SUITE_P(Search, SearchOutcomeTest, testing::ValuesIn(kOutcomeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchTest, TwoServersAreShownAndSavedNewestFirst) {
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true},
            {"127.0.0.10", EAnswer::kNodeStatus},
            {"127.0.0.11", EAnswer::kNodeStatus, false, true}});
  SearchOnce();

  Strings newestFirst = m_window.Shown();
  std::reverse(newestFirst.begin(), newestFirst.end());
  EXPECT_EQ(m_window.Finished(), std::vector<Strings>{newestFirst});
  std::sort(newestFirst.begin(), newestFirst.end());
  EXPECT_EQ(newestFirst, (Strings{"http://127.0.0.11:81/tarvolo", "http://127.0.0.9/tarvolo"}));
  Strings saved = m_window.Shown();
  std::reverse(saved.begin(), saved.end());
  EXPECT_EQ(SavedServers(), saved);
}

// The worker of .9 found its server first but hands it over only after the worker of .10 has
// shown its own: the list and conf.dat follow the order shown, not the order found. When the
// window cannot show a server (a terminal whose output failed), nothing is saved, although the
// search completes.
TEST_F(SearchTest, TheSavedOrderIsTheOrderShownWhicheverWorkerFoundFirst) {
  struct SOrderCase {
    const char* name;
    bool showsLateServer;
    std::vector<Strings> finished;
    Strings saved;
  } cases[] = {
      {"both shown",
       true,
       {{"http://127.0.0.9/tarvolo", "http://127.0.0.10/tarvolo"}},
       {"http://127.0.0.9/tarvolo", "http://127.0.0.10/tarvolo"}},
      {"the late one not shown", false, {{"http://127.0.0.10/tarvolo"}}, kEarlierServers},
  };
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true}, {"127.0.0.10", EAnswer::kNodeStatus}});
  for (const SOrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    SaveServers(kEarlierServers);
    // .10's version file only once .9's worker is held, so that .9 is found first. The server
    // ends before the gate it holds requests at.
    CRequestGate gate(0, kSearchTestBound);
    CHttpTestServer late;
    late.ServeAtGate(kVersionPath, gate, 200, "2.0");
    ASSERT_TRUE(late.Start("127.0.0.10", 80));
    std::promise<void> lateShown;
    std::atomic<bool> held{false};
    m_search.SetBeforeShowingForTesting([&](const std::string& url) {
      if (url != "http://127.0.0.9/tarvolo" || held.exchange(true)) return;
      gate.Open();
      EXPECT_EQ(lateShown.get_future().wait_for(kSearchTestBound), std::future_status::ready);
    });
    m_window.SetOnServerFound([&](const SFoundServer& server) {
      if (server.url != "http://127.0.0.10/tarvolo") return c.showsLateServer;
      lateShown.set_value();
      return true;
    });
    const std::size_t finishedBefore = m_window.Finished().size();
    SearchOnce();
    m_search.SetBeforeShowingForTesting(nullptr);
    m_window.SetOnServerFound(nullptr);

    const std::vector<Strings> finished = m_window.Finished();
    EXPECT_EQ(
        std::vector<Strings>(finished.begin() + static_cast<long>(finishedBefore), finished.end()),
        c.finished);
    EXPECT_EQ(SavedServers(), c.saved);
  }
}

// Nothing of a search reaches the next one: a search stopped with its reply event set (as an
// answer after its last wait leaves it), or another search shut down in the same process, leaves
// the next search's first wait and its stop request clear, and the next search sweeps every
// address.
TEST_F(SearchTest, NoSignalOfAnEndedSearchReachesTheNext) {
  AddHosts({});
  m_window.SetOnLogLine([this](const std::string& address) {
    if (address == "127.0.0.5") m_search.OnStopSearch();
  });
  SearchOnce();
  ASSERT_NE(m_search.ReplyEventForTesting(), nullptr);
  m_search.ReplyEventForTesting()->Set();
  {
    CFakeUiThread otherUi;
    CRecordingSearchWindow otherWindow(otherUi);
    CUDP otherSocket;
    ASSERT_TRUE(otherSocket.Create(kSearchLocalPort + 1));
    CSearch other(otherWindow, otherSocket);
    SSearchInput input = Input();
    otherUi.Run([&] { other.OnStartSearch(std::move(input)); });
    ASSERT_TRUE(otherWindow.WaitForLogLine("127.0.0.1"));
    otherUi.Run([&] { other.Shutdown(); });
  }

  bool stopAtTheStart = true;
  bool signalledAtTheStart = true;
  m_window.SetOnLogLine([&](const std::string& address) {
    if (address != "127.0.0.1") return;
    // The sweep is held at its first log line until this returns, so it has not waited yet.
    stopAtTheStart = m_search.StopRequestedForTesting();
    signalledAtTheStart = m_search.ReplyEventForTesting()->Wait(0);
  });
  SetWaits(kSilentHostWait, {});
  SearchOnce();

  EXPECT_FALSE(stopAtTheStart);
  EXPECT_FALSE(signalledAtTheStart);
  const Strings swept = m_window.Swept();
  EXPECT_EQ(Strings(swept.end() - 254, swept.end()), Sweep(1));
  EXPECT_EQ(m_window.Events().back(), "ended");
  EXPECT_EQ(m_window.Finished(), std::vector<Strings>{Strings{}});
}

// Web servers that misbehave cost a worker at most the probe time limit each; the search still
// ends, and a 200 whose body never completes counts as a server.
TEST_F(SearchTest, MisbehavingWebServersStillLetTheSearchComplete) {
  struct Misbehaving {
    std::string address;
    std::function<void(CHttpTestServer&)> serve;
    bool found;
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
    if (server.found) expected.push_back("http://" + server.address + "/tarvolo");
  }
  SearchOnce();

  Strings shown = m_window.Shown();
  std::sort(shown.begin(), shown.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
  ExpectCompleted();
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

// Nobody outside the swept prefix was asked: such a sender is neither probed nor shown, and its
// datagram does not end the sweep's wait.
TEST_F(SearchTest, SenderOutsideTheSweptPrefixIsNotQueued) {
  AddHosts({{"127.0.0.5", EAnswer::kSilent}});
  CHttpTestServer& foreign = ServeVersion("127.0.1.9", 80);
  m_window.SetOnLogLine([](const std::string& address) {
    if (address == "127.0.0.5") SendToSearchFrom("127.0.1.9");
  });
  SearchOnce();

  EXPECT_EQ(m_window.Finished(), std::vector<Strings>{Strings{}});
  EXPECT_EQ(foreign.RequestCount(), 0u);
  EXPECT_EQ(SavedServers(), kEarlierServers);
}

// Between searches the socket is drained and nothing is kept: no queue, no reply event.
TEST_F(SearchTest, DatagramsWhileIdleAreDropped) {
  AddHosts({});
  CHttpTestServer& host = ServeVersion("127.0.0.9", 80);
  auto sendAndDrain = [&] {
    CManualResetEvent* event = m_search.ReplyEventForTesting();
    if (event != nullptr) event->Reset();
    for (int i = 0; i < 3; ++i) SendToSearchFrom("127.0.0.9");
    // Reads whatever the socket's own notifications have not read yet.
    for (int i = 0; i < 3; ++i) m_ui.Run([this] { m_udp.OnReceive(); });
    if (event != nullptr) {
      EXPECT_FALSE(event->Wait(0));
    }
  };
  sendAndDrain();
  SearchOnce();
  sendAndDrain();

  EXPECT_EQ(m_window.Finished(), std::vector<Strings>{Strings{}});
  EXPECT_EQ(host.RequestCount(), 0u);
}

// Any answer ends a round's wait, also a late one from an address asked rounds before: the round
// opened by .9 would wait ten minutes, and .5's answer, which comes only then, ends it.
TEST_F(SearchTest, ALateAnswerFromAnEarlierAddressEndsALaterRoundsWait) {
  AddHosts({});
  CHttpTestServer& late = ServeVersion("127.0.0.5", 80);
  SetWaits(kSilentHostWait, {{"127.0.0.9", 600000}});
  m_window.SetOnLogLine([](const std::string& address) {
    if (address == "127.0.0.9") SendToSearchFrom("127.0.0.5");
  });
  SearchOnce();

  EXPECT_EQ(m_window.Swept(), Sweep(1));
  EXPECT_EQ(m_window.Shown(), Strings{"http://127.0.0.5/tarvolo"});
  EXPECT_EQ(late.RequestCount(), 1u);
}

// An answer that comes after the last round, while the search listens for late ones, is probed
// and its server shown and saved.
TEST_F(SearchTest, AnAnswerAfterTheLastRoundIsStillProbed) {
  AddHosts({});
  ServeVersion("127.0.0.200", 80);
  m_window.SetOnProgress([](const std::string& progress) {
    if (progress == "254/254") SendToSearchFrom("127.0.0.200");
  });
  SearchOnce();

  EXPECT_EQ(m_window.Finished(), std::vector<Strings>{{"http://127.0.0.200/tarvolo"}});
  EXPECT_EQ(SavedServers(), Strings{"http://127.0.0.200/tarvolo"});
}

// A sender flooding the socket with answers is queued once and probed once.
TEST_F(SearchTest, FloodOfAnswersFromOneSenderQueuesItOnce) {
  AddHosts({{"127.0.0.9", EAnswer::kFlood, true}});
  SearchOnce();

  EXPECT_EQ(m_window.Shown(), Strings{"http://127.0.0.9/tarvolo"});
  EXPECT_EQ(m_http.front()->RequestCount(), 1u);
}

// Two addresses of the machine in one /24: that network is asked once per round, each host once.
TEST_F(SearchTest, APrefixListedTwiceIsAskedOncePerRound) {
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true}, {"127.0.0.10", EAnswer::kNodeStatus}});
  SearchOnce(Input({"127.0.0", "127.0.0"}));

  EXPECT_EQ(m_nbns.RequestsTo("127.0.0.9"), 1);
  EXPECT_EQ(m_window.Swept(), Sweep(1));
  const Strings progress = m_window.Progress();
  ASSERT_EQ(progress.size(), 255u);
  EXPECT_EQ(progress[0], "1/254");
  EXPECT_EQ(progress[253], "254/254");
  EXPECT_EQ(m_window.Finished(), std::vector<Strings>{{"http://127.0.0.9/tarvolo"}});
  EXPECT_EQ(SavedServers(), Strings{"http://127.0.0.9/tarvolo"});
  EXPECT_EQ(m_http.front()->RequestCount(), 1u);
}

// The machine on three networks: host 1 of each, one wait, host 2 of each, and so on; a server on
// every network is found and the three are saved newest first.
TEST_F(SearchTest, EveryNetworkIsAskedOncePerRoundInTheOrderOfTheAddresses) {
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true},
            {"127.0.1.9", EAnswer::kNodeStatus, true},
            {"127.0.2.200", EAnswer::kNodeStatus, true}});
  SearchOnce(Input({"127.0.0", "127.0.1", "127.0.2"}));

  Strings expected;
  for (int host = 1; host <= 254; ++host) {
    for (const char* prefix : {"127.0.0.", "127.0.1.", "127.0.2."})
      expected.push_back(prefix + std::to_string(host));
  }
  EXPECT_EQ(m_window.Swept(), expected);
  const Strings progress = m_window.Progress();
  ASSERT_EQ(progress.size(), 255u);
  EXPECT_EQ(progress[0], "3/762");
  EXPECT_EQ(progress[253], "762/762");
  Strings shown = m_window.Shown();
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (Strings{"http://127.0.0.9/tarvolo", "http://127.0.1.9/tarvolo",
                            "http://127.0.2.200/tarvolo"}));
  EXPECT_EQ(SavedServers().size(), 3u);
  EXPECT_EQ(SavedServers().front(), "http://127.0.2.200/tarvolo") << "the last found on top";
}

// The round opened by 127.0.0.9 would wait ten minutes; the answer of another network's host in
// that round ends it, and the sweep goes on (a wait that ran out would hit the test's limit).
TEST_F(SearchTest, AnAnswerFromAnyHostOfTheRoundEndsItsWait) {
  AddHosts({{"127.0.1.9", EAnswer::kNodeStatus, true}});
  SetWaits(kSilentHostWait, {{"127.0.0.9", 600000}});
  SearchOnce(Input({"127.0.0", "127.0.1"}));

  EXPECT_EQ(m_window.Shown(), Strings{"http://127.0.1.9/tarvolo"});
  EXPECT_EQ(m_window.Swept().size(), 508u);
}

// The only server of the network is also the last host queued: the next search finds it again.
TEST_F(SearchTest, SecondSearchFindsTheSameSingleServerAgain) {
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true}});
  SearchOnce();
  SearchOnce();

  EXPECT_EQ(m_window.Finished(), std::vector<Strings>(2, Strings{"http://127.0.0.9/tarvolo"}));
  EXPECT_EQ(m_http.front()->RequestCount(), 2u);
}

// The stop ends the sweep before its next address. The workers finish the probes they are in and
// take no further host; the search then ends without completing: nothing saved.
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
  m_window.SetOnLogLine([&](const std::string& address) {
    if (address != "127.0.0.17") return;
    for (CHttpTestServer* server : busy) EXPECT_TRUE(server->WaitForRequests(1));
    m_search.OnStopSearch();
  });
  SearchOnce();

  const Strings events = m_window.Events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(std::find(events.begin(), events.end(), "interrupted") - events.begin(),
            std::find(events.begin(), events.end(), "log 127.0.0.17") - events.begin() + 1);
  EXPECT_EQ(events.back(), "ended");
  EXPECT_EQ(m_nbns.RequestsTo("127.0.0.200"), 0);
  const Strings progress = m_window.Progress();
  ASSERT_EQ(progress.size(), 18u);
  EXPECT_EQ(progress[16], "17/254");
  EXPECT_EQ(progress[17], "ended");
  Strings shown = m_window.Shown();
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (Strings{"http://127.0.0.11/tarvolo", "http://127.0.0.12/tarvolo",
                            "http://127.0.0.13/tarvolo", "http://127.0.0.14/tarvolo",
                            "http://127.0.0.15/tarvolo"}));
  EXPECT_EQ(queued.RequestCount(), 0u) << "no host may be taken after a stop";
  EXPECT_TRUE(m_window.Finished().empty());
  EXPECT_EQ(SavedServers(), kEarlierServers);

  m_window.SetOnLogLine(nullptr);
  SearchOnce();
  const Strings swept = m_window.Swept();
  EXPECT_EQ(Strings(swept.end() - 254, swept.end()), Sweep(1));
  ASSERT_EQ(m_window.Finished().size(), 1u);
  EXPECT_EQ(m_window.Finished().front().size(), 6u);
}

// A server is shown while the sweep still runs: the sweep is held at .200 until it is.
TEST_F(SearchTest, ServerIsShownWhileTheSweepGoesOn) {
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true}});
  SetWaits(kSilentHostWait, {{"127.0.0.200", kAnsweringHostWait}});
  bool found = false;
  Strings sweptWhenFound;
  m_window.SetOnServerFound([&](const SFoundServer&) {
    found = true;
    sweptWhenFound = m_window.Swept();
    m_search.ReplyEventForTesting()->Set();  // ends the wait at .200
    return true;
  });
  m_window.SetOnLogLine([&](const std::string& address) {
    if (address == "127.0.0.200" && found) m_search.ReplyEventForTesting()->Set();
  });
  SearchOnce();

  ASSERT_FALSE(sweptWhenFound.empty());
  EXPECT_EQ(std::find(sweptWhenFound.begin(), sweptWhenFound.end(), "127.0.0.201"),
            sweptWhenFound.end());
  EXPECT_EQ(m_window.Shown(), Strings{"http://127.0.0.9/tarvolo"});
  ExpectCompleted();
}

// Shutdown while the sweep runs and every worker waits on a server that never answers:
// everything is joined at once, and nothing is saved or shown as an outcome.
TEST_F(SearchTest, ShutdownDuringTheSweepWithProbesInFlightJoinsAndSavesNothing) {
  std::vector<Host> hosts;
  for (int host = 20; host < 20 + PROBE_WORKER_COUNT; ++host)
    hosts.push_back({"127.0.0." + std::to_string(host), EAnswer::kNodeStatus});
  AddHosts(hosts);
  // No answer from .100: the sweep sits in a wait of 10 s there.
  SetWaits(kSilentHostWait, {{"127.0.0.100", kAnsweringHostWait}});
  const std::vector<CHttpTestServer*> silent = ServeSilently(hosts);
  Start(Input());
  for (CHttpTestServer* server : silent) ASSERT_TRUE(server->WaitForRequests(1));
  ASSERT_TRUE(m_window.WaitForLogLine("127.0.0.100"));
  m_ui.Run([this] { m_search.Shutdown(); });

  EXPECT_EQ(m_window.EndedCount(), 0);
  EXPECT_EQ(m_window.Events().back(), "log 127.0.0.100");
  EXPECT_TRUE(m_window.Finished().empty());
  EXPECT_EQ(SavedServers(), kEarlierServers);
}

// Another program holds the port: nothing can be sent, so no address is waited for (each wait
// would be 10 s) and the search ends with the failure, not with nothing found; nothing is saved.
TEST_F(SearchTest, WithoutItsSocketTheSearchFailsWithoutWaiting) {
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true}});
  SetWaits(kAnsweringHostWait, {});
  CRecordingSearchWindow window(m_ui);
  CUDP unbound;
  EXPECT_FALSE(unbound.Create(kSearchLocalPort));
  {
    CSearch search(window, unbound);
    search.SetWaitForTesting([](const std::string&) { return kAnsweringHostWait; });
    SSearchInput input = Input();
    m_ui.Run([&] { search.OnStartSearch(std::move(input)); });
    ASSERT_TRUE(window.WaitForEnded(1));
    m_ui.Run([&] { search.Shutdown(); });
  }

  EXPECT_EQ(window.Swept(), Sweep(1));
  EXPECT_EQ(m_nbns.RequestsTo("127.0.0.9"), 0);
  const Strings events = window.Events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], "failed");
  EXPECT_TRUE(window.Finished().empty());
  EXPECT_EQ(SavedServers(), kEarlierServers);
}

TEST_F(SearchTest, WithoutNetworksTheStartOnlySaysSo) {
  SSearchInput input = Input({});
  Start(std::move(input));
  EXPECT_EQ(m_window.Events(), Strings{"no local address"});
  EXPECT_EQ(m_search.ReplyEventForTesting(), nullptr) << "no search was made";
}

// Shutdown while every worker waits on a server that never answers: the stop command does not
// end the probing, the shutdown does, at once, and nothing is saved.
TEST_F(SearchTest, ShutdownDuringProbingJoinsAndSavesNothing) {
  std::vector<Host> hosts;
  for (int host = 20; host < 20 + PROBE_WORKER_COUNT + 2; ++host) {
    hosts.push_back({"127.0.0." + std::to_string(host), EAnswer::kNodeStatus});
  }
  AddHosts(hosts);
  const std::vector<CHttpTestServer*> silent = ServeSilently(hosts);
  Start(Input());
  for (int worker = 0; worker < PROBE_WORKER_COUNT; ++worker) {
    ASSERT_TRUE(silent[worker]->WaitForRequests(1)) << "worker " << worker << " never probed";
  }

  m_ui.Run([this] { m_search.OnStopSearch(); });
  m_ui.Run([this] { m_search.Shutdown(); });

  EXPECT_EQ(m_window.EndedCount(), 0);
  EXPECT_TRUE(m_window.Finished().empty());
  EXPECT_EQ(SavedServers(), kEarlierServers);
  EXPECT_EQ(m_store.m_serverUrls, kEarlierServers);
  std::size_t probes = 0;
  for (const CHttpTestServer* server : silent) probes += server->RequestCount();
  EXPECT_EQ(probes, static_cast<std::size_t>(PROBE_WORKER_COUNT)) << "no host after shutdown";
}

TEST_F(SearchTest, ShutdownDuringTheSweepEndsItsWaitAndLeavesEverythingAlone) {
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true}});
  // No answer from .3: the sweep sits in a wait of 10 s there when the search is shut down.
  SetWaits(kAnsweringHostWait, {{"127.0.0.1", kSilentHostWait}, {"127.0.0.2", kSilentHostWait}});
  Start(Input());
  ASSERT_TRUE(m_window.WaitForLogLine("127.0.0.3"));
  m_ui.Run([this] { m_search.Shutdown(); });

  EXPECT_EQ(m_window.Events().back(), "log 127.0.0.3");
  EXPECT_EQ(m_window.EndedCount(), 0);
  EXPECT_EQ(m_nbns.RequestsTo("127.0.0.9"), 0);
  EXPECT_EQ(SavedServers(), kEarlierServers);
  // A shut-down search starts no other.
  Start(Input());
  EXPECT_EQ(m_window.Events().back(), "log 127.0.0.3");
}

// Without a store the completion writes nothing, whatever it found.
TEST_F(SearchTest, ACompletionWithoutAStoreSavesNothing) {
  AddHosts({{"127.0.0.9", EAnswer::kNodeStatus, true}});
  SSearchInput input = Input();
  input.store = nullptr;
  SearchOnce(std::move(input));

  EXPECT_EQ(m_window.Finished(), std::vector<Strings>{{"http://127.0.0.9/tarvolo"}});
  EXPECT_EQ(SavedServers(), kEarlierServers);
}

}  // namespace
