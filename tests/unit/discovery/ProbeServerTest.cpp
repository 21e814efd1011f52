#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HangGuard.h"
#include "HttpTestServer.h"
#include "PrivateNetwork.h"
#include "ProbeAbort.h"
#include "ProbeServer.h"
#include "SilentNameServer.h"
#include "TestEnvironment.h"

namespace {

// Compared byte for byte with the header value the probe sends, so the client's string and this
// one must change together.
constexpr const char* kUserAgent =
    "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.1; Trident/4.0; SLCC2; .NET CLR 2.0.50727; "
    ".NET CLR 3.5.30729; .NET CLR 3.0.30729)";
// Long enough that a probe which ignored the abort switch would visibly return a partial body.
constexpr long kLongTimeoutSeconds = 20;

// One row of the answer table: serve prepares a server that is already started, then a single
// probe of kVersionPath must return expected.
struct CProbeCase {
  const char* name;
  std::function<void(CHttpTestServer&)> serve;
  // A std::string rather than a C string, so that bytes after an embedded zero are compared too.
  std::string expected;
  // A row whose server stalls or stays silent waits this long in full, so those rows use 1 second.
  long timeoutSeconds;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const CProbeCase& c, std::ostream* os) {
  *os << c.name;
}

class ProbeServerAnswers : public testing::TestWithParam<CProbeCase> {};

TEST_P(ProbeServerAnswers, ResultFollowsTheSuccessRule) {
  CHttpTestServer server;
  ASSERT_TRUE(server.Start());
  GetParam().serve(server);
  EXPECT_EQ(ProbeServer(server.Url(kVersionPath), GetParam().timeoutSeconds), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Http, ProbeServerAnswers,
    testing::Values(
        CProbeCase{"Status200WithBody",
                   [](CHttpTestServer& s) { s.ServeStatus(kVersionPath, 200, "1.0.3\r\n"); },
                   "1.0.3\r\n", 2},
        CProbeCase{"BinaryBodyKeptByteForByte",
                   [](CHttpTestServer& s) {
                     // The length 4 keeps all four bytes; built from the bare literal, the string
                     // would end at the zero after "a".
                     s.ServeStatus(kVersionPath, 200, std::string("a\0b\xff", 4));
                   },
                   std::string("a\0b\xff", 4), 2},
        CProbeCase{"Status200Empty",
                   [](CHttpTestServer& s) { s.ServeStatus(kVersionPath, 200, ""); }, "", 2},
        CProbeCase{"Status404WithBody",
                   [](CHttpTestServer& s) {
                     // The body does arrive here, so an empty result shows that the status decides
                     // and not the presence of bytes.
                     s.ServeStatus(kVersionPath, 404, "<html>no such file</html>");
                   },
                   "", 2},
        CProbeCase{"Status500WithBody",
                   [](CHttpTestServer& s) { s.ServeStatus(kVersionPath, 500, "oops"); }, "", 2},
        CProbeCase{"Redirect301To200",
                   [](CHttpTestServer& s) {
                     // The 301 itself is not the result: the probe goes on to the second path and
                     // that answer's status and body count.
                     s.ServeRedirect(kVersionPath, 301, "/moved/version.txt");
                     s.ServeStatus("/moved/version.txt", 200, "moved 301");
                   },
                   "moved 301", 2},
        CProbeCase{"Redirect302To200",
                   [](CHttpTestServer& s) {
                     s.ServeRedirect(kVersionPath, 302, "/moved/version.txt");
                     s.ServeStatus("/moved/version.txt", 200, "moved 302");
                   },
                   "moved 302", 2},
        CProbeCase{"RedirectTo404",
                   [](CHttpTestServer& s) { s.ServeRedirect(kVersionPath, 302, "/gone"); }, "", 2},
        CProbeCase{"RedirectLoop", [](CHttpTestServer& s) { s.ServeRedirectLoop(kVersionPath); },
                   "", 1},
        CProbeCase{"StallAfter200KeepsPartialBody",
                   [](CHttpTestServer& s) { s.ServeStall(kVersionPath, 200, "partial"); },
                   "partial", 1},
        CProbeCase{"StallAfter404",
                   [](CHttpTestServer& s) { s.ServeStall(kVersionPath, 404, "partial"); }, "", 1},
        CProbeCase{"NoAnswerAtAll", [](CHttpTestServer& s) { s.ServeSilence(kVersionPath); }, "",
                   1},
        CProbeCase{"GarbageInsteadOfHttp",
                   [](CHttpTestServer& s) {
                     // These bytes hold no HTTP status line, so there is no 200 to accept. The
                     // explicit length carries the embedded zeros along.
                     s.ServeGarbage(kVersionPath,
                                    std::string("\x16\x03\x01\x00\xa5garbage\0\r\n", 16));
                   },
                   "", 2}),
    [](const testing::TestParamInfo<CProbeCase>& info) { return std::string(info.param.name); });

TEST(ProbeServerTest, EndlessBodyAfter200EndsAtTheTimeoutWithWhatArrived) {
  CHttpTestServer server;
  ASSERT_TRUE(server.Start());
  server.ServeEndlessBody(kVersionPath, 1024, std::chrono::milliseconds(10));
  const std::string body = ProbeServer(server.Url(kVersionPath), 1);
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body.find_first_not_of('x'), std::string::npos);
}

TEST(ProbeServerTest, GetCarriesTheUserAgentOverHttp11) {
  CHttpTestServer server;
  ASSERT_TRUE(server.Start());
  server.ServeStatus(kVersionPath, 200, "v");
  ASSERT_EQ(ProbeServer(server.Url(kVersionPath), 2), "v");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "GET /tarvolo/version.txt HTTP/1.1");
  EXPECT_NE(requests[0].raw.find(std::string("\r\nUser-Agent: ") + kUserAgent + "\r\n"),
            std::string::npos)
      << requests[0].raw;
  EXPECT_EQ(requests[0].body, "");
}

TEST(ProbeServerTest, NothingListeningGivesEmpty) {
  // Bound but not listening: the port is refused, and no other test can take it meanwhile.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof local;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length), 0);
  const std::string url =
      "http://127.0.0.1:" + std::to_string(ntohs(local.sin_port)) + kVersionPath;
  EXPECT_EQ(ProbeServer(url, 2), "");
  close(fd);
}

// A socket on 127.0.0.1 bound to a port of its own: listening with its one place taken (every
// further handshake is dropped, as a link that loses them drops them), or not listening at all
// (a refused connection).
class CTestPort {
 public:
  explicit CTestPort(bool listenFull) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    m_ready = m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
              getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) == 0;
    m_port = ntohs(local.sin_port);
    if (!m_ready || !listenFull) return;
    m_filler = socket(AF_INET, SOCK_STREAM, 0);
    m_ready = listen(m_fd, 0) == 0 && m_filler >= 0 &&
              connect(m_filler, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
  }
  ~CTestPort() {
    if (m_taken >= 0) close(m_taken);
    if (m_filler >= 0) close(m_filler);
    if (m_fd >= 0) close(m_fd);
  }
  CTestPort(const CTestPort&) = delete;
  CTestPort& operator=(const CTestPort&) = delete;

  bool Ready() const { return m_ready; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + kVersionPath; }
  // Frees the place: the next handshake connects, and is never answered.
  void Free() {
    const int taken = accept(m_fd, nullptr, nullptr);
    if (taken >= 0) m_taken = taken;
  }

 private:
  int m_fd = -1;
  int m_filler = -1;
  int m_taken = -1;
  bool m_ready = false;
  unsigned short m_port = 0;
};

// The handshakes a listener with a full queue has dropped in this network namespace.
long ListenDrops() {
  std::ifstream netstat("/proc/net/netstat");
  std::string names;
  std::string values;
  while (std::getline(netstat, names) && std::getline(netstat, values)) {
    if (!names.starts_with("TcpExt:")) continue;
    std::istringstream nameWords(names);
    std::istringstream valueWords(values);
    std::string name;
    std::string value;
    while (nameWords >> name && valueWords >> value) {
      if (name == "ListenDrops") return std::stol(value);
    }
  }
  return -1;
}

// Only a probe the link lost says so: one whose connection was never made in its time, or made
// only after its handshake was lost once; not a refused one, not one that a server accepted at
// once and then left without an answer, not one answered.
TEST(ProbeServerTest, SaysWhetherTheLinkLostIt) {
  TREVASK_SKIP_UNLESS(InOwnNetworkNamespace(), "needs a network namespace of its own (root)");
  CTestPort unanswered(true);
  CTestPort refused(false);
  ASSERT_TRUE(unanswered.Ready());
  ASSERT_TRUE(refused.Ready());
  CHttpTestServer stalled;
  stalled.ServeSilence(kVersionPath);
  ASSERT_TRUE(stalled.Start());
  CHttpTestServer notFound;
  notFound.ServeStatus(kVersionPath, 404, "no");
  ASSERT_TRUE(notFound.Start());
  const struct {
    const char* name;
    std::string url;
    bool lostToLink;
  } cases[] = {
      {"no answer to the connect", unanswered.Url(), true},
      {"refused", refused.Url(), false},
      {"accepted, then silent", stalled.Url(kVersionPath), false},
      {"answered 404", notFound.Url(kVersionPath), false},
  };
  for (const auto& c : cases) {
    bool lostToLink = !c.lostToLink;
    EXPECT_EQ(ProbeServer(c.url, 1, nullptr, &lostToLink), "") << c.name;
    EXPECT_EQ(lostToLink, c.lostToLink) << c.name;
  }

  // The first handshake dropped, the second, a second later, accepted and never answered.
  CTestPort late(true);
  ASSERT_TRUE(late.Ready());
  const long dropsBefore = ListenDrops();
  ASSERT_GE(dropsBefore, 0);
  bool lostToLink = false;
  std::thread probe([&] { EXPECT_EQ(ProbeServer(late.Url(), 2, nullptr, &lostToLink), ""); });
  const auto bound = std::chrono::steady_clock::now() + HangGuard(std::chrono::seconds(10));
  // The kernel counts the dropped handshake; the next comes a second after it.
  while (ListenDrops() == dropsBefore && std::chrono::steady_clock::now() < bound) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  late.Free();
  probe.join();
  EXPECT_TRUE(lostToLink) << "connected only after its handshake was lost once";
}

// The rule on its own: tried once more only after the link lost it, and the second try's answer
// is the result.
TEST(ProbeServerTest, OnlyAProbeTheLinkLostIsTriedAgain) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, bool>> tries;  // each try's body and lostToLink
    int expectedTries;
    std::string expected;
  } cases[] = {
      {"answered", {{"1.0", false}}, 1, "1.0"},
      {"refused, or stalled after connecting", {{"", false}}, 1, ""},
      {"lost to the link, then answered", {{"", true}, {"1.0", false}}, 2, "1.0"},
      {"lost to the link twice", {{"", true}, {"", true}, {"late", false}}, 2, ""},
  };
  for (const auto& c : cases) {
    int tries = 0;
    const std::string body = ProbeAgainIfLostToLink([&](bool& lostToLink) {
      const auto& outcome = c.tries.at(static_cast<std::size_t>(tries++));
      lostToLink = outcome.second;
      return outcome.first;
    });
    EXPECT_EQ(tries, c.expectedTries) << c.name;
    EXPECT_EQ(body, c.expected) << c.name;
  }
}

TEST(ProbeServerTest, UnparsableUrlGivesEmpty) {
  for (const char* url : {"", "not a url", "http://[::1", "http://127.0.0.1:99999/x",
                          "http://127.0.0.1:8%/x", "ht tp://127.0.0.1/"}) {
    EXPECT_EQ(ProbeServer(url, 2), "") << url;
  }
}

TEST(ProbeServerTest, ProxyFromTheEnvironmentIsNotAsked) {
  CHttpTestServer proxy;
  ASSERT_TRUE(proxy.Start());
  proxy.ServeStatus("*", 200, "proxy answer");
  CHttpTestServer server;
  ASSERT_TRUE(server.Start());
  server.ServeStatus(kVersionPath, 404, "");
  const std::string proxyUrl = proxy.Url("");
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    setenv(name, proxyUrl.c_str(), 1);
  const std::string result = ProbeServer(server.Url(kVersionPath), 2);
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) unsetenv(name);
  EXPECT_EQ(result, "");
  EXPECT_EQ(proxy.RequestCount(), 0u);
  EXPECT_EQ(server.RequestCount(), 1u);
}

TEST(ProbeServerTest, AbortSwitchEndsARunningProbeEmpty) {
  CHttpTestServer server;
  ASSERT_TRUE(server.Start());
  server.ServeStall(kVersionPath, 200, "partial");
  CProbeAbort abort;
  std::string result = "not returned";
  std::thread probe(
      [&] { result = ProbeServer(server.Url(kVersionPath), kLongTimeoutSeconds, &abort); });
  const bool arrived = server.WaitForRequests(1);
  abort.Abort();
  probe.join();
  ASSERT_TRUE(arrived);
  EXPECT_EQ(result, "");
}

// A switch stops only the probes made under it, and every later one of them.
TEST(ProbeServerTest, AbortSwitchStopsLaterProbesUnderItAndNoOthers) {
  CHttpTestServer server;
  ASSERT_TRUE(server.Start());
  server.ServeStatus(kVersionPath, 200, "v");
  CProbeAbort thrown;
  CProbeAbort untouched;
  thrown.Abort();
  EXPECT_EQ(ProbeServer(server.Url(kVersionPath), 2, &thrown), "");
  EXPECT_EQ(ProbeServer(server.Url(kVersionPath), 2, &untouched), "v");
  EXPECT_EQ(ProbeServer(server.Url(kVersionPath), 2), "v");
  EXPECT_EQ(server.RequestCount(), 2u) << "a thrown switch opens no connection";
}

TEST(ProbeServerTest, ConcurrentProbesKeepTheirOwnBodies) {
  constexpr int kProbes = 5;
  CHttpTestServer server;
  ASSERT_TRUE(server.Start());
  for (int i = 0; i < kProbes; ++i)
    server.ServeStatus("/" + std::to_string(i), 200, std::string(1000 + i, char('a' + i)));
  std::vector<std::string> results(kProbes);
  std::vector<std::thread> threads;
  for (int i = 0; i < kProbes; ++i)
    threads.emplace_back(
        [&, i] { results[i] = ProbeServer(server.Url("/" + std::to_string(i)), 2); });
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kProbes; ++i)
    EXPECT_EQ(results[i], std::string(1000 + i, char('a' + i))) << i;
}

TEST(ProbeServerTest, EndlessBodyAtFullSpeedIsCutAtTheCapAndStillAnswers) {
  CHttpTestServer server;
  ASSERT_TRUE(server.Start());
  server.ServeEndlessBody(kVersionPath, 16 * 1024, std::chrono::milliseconds(0));
  const std::string body = ProbeServer(server.Url(kVersionPath), kLongTimeoutSeconds);
  ASSERT_FALSE(body.empty());
  EXPECT_LE(body.size(), kMaxProbeBodyBytes);
  EXPECT_EQ(body.find_first_not_of('x'), std::string::npos);
}

TEST(ProbeServerTest, BodyUpToTheCapIsReturnedWhole) {
  CHttpTestServer server;
  ASSERT_TRUE(server.Start());
  const std::string body(kMaxProbeBodyBytes, 'v');
  server.ServeStatus(kVersionPath, 200, body);
  EXPECT_EQ(ProbeServer(server.Url(kVersionPath), 2), body);
}

// The cap is 64 KiB: a longer version file comes back cut at exactly that many bytes.
TEST(ProbeServerTest, BodyLongerThanTheCapComesBackCutAtTheCap) {
  CHttpTestServer server;
  ASSERT_TRUE(server.Start());
  server.ServeStatus(kVersionPath, 200, std::string(65536 + 4000, 'v'));
  EXPECT_EQ(ProbeServer(server.Url(kVersionPath), 2), std::string(65536, 'v'));
}

// --- What an answering host can make a probe do. ---

// An address of this test's own network namespace that is not loopback: a probe asked of it is
// a probe of a LAN host.
constexpr const char* kLanAddress = "10.250.0.1";

// Adds the address once per process and remembers the outcome, because adding the same address
// again would fail. The namespace is checked first, so the ip command never changes the machine's
// own interfaces.
bool HaveLanAddress() {
  static const bool added = InOwnNetworkNamespace() &&
                            RunIp({"addr", "add", std::string(kLanAddress) + "/32", "dev", "lo"});
  return added;
}

// A loopback listener that never accepts: a connection that reached it waits in its queue.
class CLoopbackListener {
 public:
  // Any failing step leaves m_port at 0, which is why the tests assert Port() before they rely on
  // the listener. A socket that was already created is still closed by the destructor.
  CLoopbackListener() {
    // Non-blocking, so that accept4 in WasReached returns at once when no connection is waiting.
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        listen(m_fd, 8) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
      return;
    m_port = ntohs(local.sin_port);
  }
  ~CLoopbackListener() {
    if (m_fd >= 0) close(m_fd);
  }
  unsigned short Port() const { return m_port; }
  // The kernel completes connections up to the backlog without an accept, so one made earlier is
  // still found here. Each call takes one connection off the queue.
  bool WasReached() const {
    const int connection = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) return false;
    close(connection);
    return true;
  }

 private:
  int m_fd = -1;
  unsigned short m_port = 0;
};

struct CRedirectCase {
  const char* name;
  // Where the LAN host redirects to; PORT stands for the loopback listener's port.
  std::string location;
};

void PrintTo(const CRedirectCase& c, std::ostream* os) {
  *os << c.name;
}

std::string WithPort(std::string text, unsigned short port) {
  const std::size_t at = text.find("PORT");
  if (at != std::string::npos) text.replace(at, 4, std::to_string(port));
  return text;
}

class ProbeContainment : public testing::TestWithParam<CRedirectCase> {};

TEST_P(ProbeContainment, RedirectFromALanHostNeverReachesThisMachine) {
  TREVASK_SKIP_UNLESS(HaveLanAddress(), "cannot add a LAN address in a namespace of its own");
  CLoopbackListener victim;
  ASSERT_NE(victim.Port(), 0);
  CHttpTestServer lanHost;
  ASSERT_TRUE(lanHost.Start(kLanAddress));
  lanHost.ServeRedirect(kVersionPath, 302, WithPort(GetParam().location, victim.Port()));
  EXPECT_EQ(ProbeServer(lanHost.Url(kVersionPath), 2), "");
  EXPECT_FALSE(victim.WasReached());
}

INSTANTIATE_TEST_SUITE_P(
    Redirects, ProbeContainment,
    testing::Values(CRedirectCase{"LoopbackHttp", "http://127.0.0.1:PORT/admin"},
                    CRedirectCase{"LoopbackFtp", "ftp://127.0.0.1:PORT/"},
                    CRedirectCase{"ZeroNetwork", "http://0.0.0.0:PORT/"},
                    CRedirectCase{"LoopbackAsOneNumber", "http://2130706433:PORT/"},
                    CRedirectCase{"LocalFile", "file:///etc/hostname"},
                    CRedirectCase{"Gopher", "gopher://127.0.0.1:PORT/"}),
    [](const testing::TestParamInfo<CRedirectCase>& info) { return std::string(info.param.name); });

TEST(ProbeContainmentTest, LanHostAskedDirectlyAndItsOwnRedirectsStillAnswer) {
  TREVASK_SKIP_UNLESS(HaveLanAddress(), "cannot add a LAN address in a namespace of its own");
  CHttpTestServer lanHost;
  ASSERT_TRUE(lanHost.Start(kLanAddress));
  CHttpTestServer otherPort;
  ASSERT_TRUE(otherPort.Start(kLanAddress));
  lanHost.ServeRedirect(kVersionPath, 301, "/moved/version.txt");
  lanHost.ServeStatus("/moved/version.txt", 200, "moved");
  lanHost.ServeRedirect("/elsewhere", 302, otherPort.Url("/v"));
  otherPort.ServeStatus("/v", 200, "other port");
  EXPECT_EQ(ProbeServer(lanHost.Url(kVersionPath), 2), "moved");
  EXPECT_EQ(ProbeServer(lanHost.Url("/elsewhere"), 2), "other port");
}

TEST(ProbeContainmentTest, ZeroAddressIsNotAskedEvenDirectly) {
  CLoopbackListener victim;
  ASSERT_NE(victim.Port(), 0);
  EXPECT_EQ(ProbeServer("http://0.0.0.0:" + std::to_string(victim.Port()) + "/", 2), "");
  EXPECT_FALSE(victim.WasReached());
}

TEST(ProbeContainmentTest, MoreThanFiveRedirectsAreNotFollowed) {
  CHttpTestServer server;
  ASSERT_TRUE(server.Start());
  // /0 -> /1 -> ... -> /6, which answers.
  for (int hop = 0; hop < 6; ++hop)
    server.ServeRedirect("/" + std::to_string(hop), 302, "/" + std::to_string(hop + 1));
  server.ServeStatus("/6", 200, "end");
  EXPECT_EQ(ProbeServer(server.Url("/1"), 2), "end");
  EXPECT_EQ(ProbeServer(server.Url("/0"), 2), "");
}

TEST(ProbeContainmentTest, RedirectToAHostNameLooksNothingUp) {
  CHttpTestServer server;
  ASSERT_TRUE(server.Start());
  server.ServeRedirect(kVersionPath, 302,
                       "http://tarvolo-lab.test:" + std::to_string(server.Port()) + "/version.txt");
  server.ServeStatus("/version.txt", 200, "named");
  CSilentNameServer nameServer;
  bool installed = nameServer.Start();
  std::string result = "not returned";
  std::thread probe([&] {
    installed = installed && nameServer.UseOnThisThread();
    if (installed) result = ProbeServer(server.Url(kVersionPath), 2);
  });
  probe.join();
  TREVASK_SKIP_UNLESS(installed, "cannot give a thread a resolv.conf of its own (needs root)");
  EXPECT_EQ(result, "");
  EXPECT_EQ(nameServer.QueriesReceived(), 0);
  EXPECT_EQ(ProbeServer("http://tarvolo-lab.test/tarvolo/version.txt", 2), "");
}

TEST(ProbeWriteCallbackTest, AppendsEverythingOrTakesNothingWithoutABuffer) {
  char data[] = "abcdef";
  std::string buffer = "0";
  // The size is the product of both arguments, 2 * 3 = 6, and the bytes go after the existing "0".
  // Returning fewer than were offered, as with the null buffer, makes libcurl end the transfer.
  EXPECT_EQ(ProbeWriteCallback(data, 2, 3, &buffer), 6u);
  EXPECT_EQ(buffer, "0abcdef");
  EXPECT_EQ(ProbeWriteCallback(data, 1, 6, nullptr), 0u);
}

}  // namespace

// Starting 2 bytes below the cap, 2 bytes fit and a further one is refused with 0. Starting 1 byte
// below, an offer of 5 stores just the 'b' and still returns 0. That is how an over-long body ends
// up cut at exactly the cap while the transfer stops.
TEST(ProbeWriteCallbackTest, StopsTakingAtTheCap) {
  std::string buffer(kMaxProbeBodyBytes - 2, 'a');
  char data[] = "bcdef";
  EXPECT_EQ(ProbeWriteCallback(data, 1, 2, &buffer), 2u);
  EXPECT_EQ(buffer.size(), kMaxProbeBodyBytes);
  EXPECT_EQ(ProbeWriteCallback(data, 1, 1, &buffer), 0u);
  EXPECT_EQ(buffer.size(), kMaxProbeBodyBytes);
  buffer.assign(kMaxProbeBodyBytes - 1, 'a');
  EXPECT_EQ(ProbeWriteCallback(data, 5, 1, &buffer), 0u);
  EXPECT_EQ(buffer.substr(kMaxProbeBodyBytes - 2), "ab");
}
