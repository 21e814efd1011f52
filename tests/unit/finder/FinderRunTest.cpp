// The real trevask-find, run as a script runs it, in this test's own network namespace: swept
// hosts are node-status stand-ins on 192.0.2.x:137 and web servers on 192.0.2.x:80/81, and a copy
// of the program in a directory of its own keeps its conf.dat there.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FinderProcess.h"
#include "HangGuard.h"
#include "HttpTestServer.h"
#include "NodeStatusResponders.h"
#include "PrivateNetwork.h"
#include "RequestGate.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#ifndef TREVASK_FIND_BINARY
#error "TREVASK_FIND_BINARY must name the trevask-find program under test"
#endif
#ifndef TREVASK_INSTALLED_BINDIR
#error "TREVASK_INSTALLED_BINDIR must name the directory the program is installed into"
#endif

namespace {

using EAnswer = CNodeStatusResponders::EAnswer;
using Strings = std::vector<std::string>;

// Generous: a whole sweep of 192.0.2.1 to .254 takes about 254 x 20 ms.
constexpr std::chrono::seconds kRunBound{120};
// How long a stopped run may take to end: as long as the tests give the window to close.
constexpr std::chrono::seconds kCloseBound{30};
constexpr unsigned short kSearchPort = 4321;
// The network the program sweeps: beside loopback the namespace's only one, on one end of a veth
// pair, and every address of it is the namespace's own (a local route), so that the stand-ins
// listen on them and the sweep's datagrams reach them.
constexpr const char* kSweptLink = "swept0";

bool SetSweptNetworkUp(bool up) {
  static const bool made =
      RunIp({"link", "add", kSweptLink, "type", "veth", "peer", "name", "swept1"}) &&
      RunIp({"addr", "add", "192.0.2.1/24", "dev", kSweptLink}) &&
      RunIp({"link", "set", "swept1", "up"}) &&
      RunIp({"route", "add", "local", "192.0.2.0/24", "dev", "lo", "table", "local"});
  return made && RunIp({"link", "set", kSweptLink, up ? "up" : "down"});
}

// What conf.dat holds before each run: only a complete search with --save may change it.
const std::string kEarlierConf = "[USER]\r\nip=http://192.0.2.99/tarvolo\r\n[SYSTEM]\r\n";

Strings Lines(const std::string& text) {
  Strings lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ConfWith(const Strings& urls) {
  std::string joined;
  for (const std::string& url : urls) joined += (joined.empty() ? "" : ";") + url;
  return "[USER]\r\nip=" + joined + "\r\n[SYSTEM]\r\n";
}

// What a run drew on its terminal before its last line, and that line without its end (empty
// when the output does not end with a line).
struct STerminalEnd {
  std::string before;
  std::string last;
};

STerminalEnd SplitLastLine(const std::string& err) {
  if (err.empty() || err.back() != '\n') return {err, ""};
  // A terminal ends each line with CR LF.
  const std::size_t lineEnd = err.ends_with("\r\n") ? err.size() - 2 : err.size() - 1;
  const std::size_t end = lineEnd == 0 ? std::string::npos : err.find_last_of("\r\n", lineEnd - 1);
  const std::size_t from = end == std::string::npos ? 0 : end + 1;
  return {err.substr(0, from), err.substr(from, lineEnd - from)};
}

// The line that ends a run on a terminal: what it found, in seconds and tenths.
bool IsSummary(const std::string& line, const std::string& what) {
  return std::regex_match(line, std::regex("trevask-find: " + what + " in [0-9]+\\.[0-9] s"));
}

// The program as an ordinary user runs it (root reads and writes any file): setpriv drops to
// nobody, who may enter the test's directory and run the copy there.
class CAsNobody {
 public:
  bool Prepare(const std::string& directory, const std::string& program) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || !std::filesystem::exists("/usr/bin/setpriv")) return false;
    m_gid = std::to_string(nobody->pw_gid);
    return ::chmod(directory.c_str(), 0755) == 0 && ::chmod(program.c_str(), 0755) == 0;
  }
  Strings Command(const std::string& program, const Strings& arguments) const {
    Strings command = {"--reuid=nobody", "--regid=" + m_gid, "--clear-groups", "--", program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
  }

 private:
  std::string m_gid;
};

class FinderRunTest : public testing::Test {
 protected:
  void SetUp() override {
    TREVASK_SKIP_UNLESS(InOwnNetworkNamespace(), "needs a network namespace of its own (root)");
    ASSERT_TRUE(SetSweptNetworkUp(true));
    ASSERT_TRUE(m_directory.Created());
    m_program = m_directory.File("trevask-find");
    std::filesystem::copy_file(TREVASK_FIND_BINARY, m_program);
    std::filesystem::permissions(m_program, std::filesystem::perms::owner_all);
    m_conf = m_directory.File("conf.dat");
  }

  // A swept host: how it answers the node-status request, and the version file it serves on
  // port 80 and on port 81 (empty: no web server there).
  void AddHost(const std::string& address, EAnswer answer, const std::string& on80 = "",
               const std::string& on81 = "") {
    ASSERT_TRUE(m_nbns.Add(address, answer)) << address;
    if (!on80.empty()) Serve(address, 80).ServeStatus(kVersionPath, 200, on80);
    if (!on81.empty()) Serve(address, 81).ServeStatus(kVersionPath, 200, on81);
  }

  CHttpTestServer& Serve(const std::string& address, unsigned short port) {
    m_http.push_back(std::make_unique<CHttpTestServer>());
    EXPECT_TRUE(m_http.back()->Start(address, port)) << address << ":" << port;
    return *m_http.back();
  }

  void StartHosts() { ASSERT_TRUE(m_nbns.Start()); }

  SProgramRun Run(const Strings& arguments, bool stderrOnTerminal = false) {
    return RunProgram(m_program, arguments, kRunBound, stderrOnTerminal);
  }
  SProgramRun Run(const Strings& arguments, const SProgramStreams& streams) {
    return RunProgram(m_program, arguments, kRunBound, streams);
  }

  // One case of a settings table: conf.dat and other removed, then arrange makes what the case
  // needs; the program runs with mode and extra, as nobody when asNobody is given (prepared).
  SProgramRun RunSettingsCase(const std::string& mode, const std::string& other,
                              const std::function<void()>& arrange, const Strings& extra,
                              const CAsNobody* asNobody) {
    std::filesystem::remove_all(m_conf);
    std::filesystem::remove_all(other);
    arrange();
    Strings arguments = {mode};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    if (asNobody == nullptr) return Run(arguments);
    return RunProgram("/usr/bin/setpriv", asNobody->Command(m_program, arguments), kRunBound);
  }

  // The directory holds nothing but the program and conf.dat as it was before the run.
  void ExpectNothingWritten() {
    EXPECT_EQ(ReadFile(m_conf), kEarlierConf);
    EXPECT_EQ(ListDirectory(m_directory.Path()),
              (std::set<std::string>{"conf.dat", "trevask-find"}));
  }

  CTempDirectory m_directory;
  std::string m_program;
  std::string m_conf;
  CNodeStatusResponders m_nbns;
  std::vector<std::unique_ptr<CHttpTestServer>> m_http;
};

TEST_F(FinderRunTest, PrintsEachServerOnceAndOnlyThatAndWritesNothing) {
  ASSERT_TRUE(WriteFile(m_conf, kEarlierConf));
  AddHost("192.0.2.5", EAnswer::kNodeStatus, "1.0");
  AddHost("192.0.2.9", EAnswer::kNodeStatus, "", "2.0");
  AddHost("192.0.2.12", EAnswer::kNodeStatus);  // answers, but serves no version file
  AddHost("192.0.2.20", EAnswer::kTwice, "3.0", "3.0");
  AddHost("192.0.2.30", EAnswer::kGarbage, "4.0");
  StartHosts();

  const SProgramRun run = Run({});
  EXPECT_EQ(run.status, 0) << run.err;
  const Strings printed = Lines(run.out);
  EXPECT_EQ(std::set<std::string>(printed.begin(), printed.end()).size(), printed.size())
      << run.out;
  EXPECT_EQ(std::set<std::string>(printed.begin(), printed.end()),
            (std::set<std::string>{"http://192.0.2.5/tarvolo", "http://192.0.2.9:81/tarvolo",
                                   "http://192.0.2.20/tarvolo", "http://192.0.2.30/tarvolo"}));
  EXPECT_EQ(run.err, "") << "no progress line on a pipe, nothing else either";
  ExpectNothingWritten();
}

// Networks named on the command line or in a file are swept instead of the local ones, each host
// once; --fast asks them all without waiting per round and still finds every server.
TEST_F(FinderRunTest, NamedNetworksAreSweptInsteadOfTheLocalOnes) {
  AddHost("127.0.0.5", EAnswer::kNodeStatus, "1.0");
  AddHost("127.0.0.9", EAnswer::kNodeStatus, "2.0");
  AddHost("127.0.1.7", EAnswer::kNodeStatus, "3.0");
  StartHosts();
  const std::string list = m_directory.File("networks");
  ASSERT_TRUE(WriteFile(list, "# the office\n  127.0.0.4/30   # .5 and .6\n\n127.0.0.5\n"));
  const struct {
    const char* name;
    Strings arguments;
    Strings printed;   // sorted
    Strings notAsked;  // hosts that got no request
  } cases[] = {
      {"one address", {"127.0.0.9"}, {"http://127.0.0.9/tarvolo"}, {"127.0.0.5", "127.0.1.7"}},
      {"a file, its hosts once", {"-f", list}, {"http://127.0.0.5/tarvolo"}, {"127.0.0.9"}},
      {"a network the machine is not on",
       {"127.0.1.0/24"},
       {"http://127.0.1.7/tarvolo"},
       {"127.0.0.5"}},
      {"two /24s, fast",
       {"--fast", "127.0.0.0/23"},
       {"http://127.0.0.5/tarvolo", "http://127.0.0.9/tarvolo", "http://127.0.1.7/tarvolo"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, int> before;
    for (const char* host : {"127.0.0.5", "127.0.0.9", "127.0.1.7"})
      before[host] = m_nbns.RequestsTo(host);
    const SProgramRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    Strings printed = Lines(run.out);
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed, c.printed);
    for (const std::string& host : c.notAsked) EXPECT_EQ(m_nbns.RequestsTo(host), before[host]);
  }
}

// A server that answers no node-status request is found only when its address is probed
// directly; the hosts named are then not asked over NetBIOS at all.
TEST_F(FinderRunTest, NoSweepProbesTheNamedAddressesWithoutAskingThem) {
  AddHost("127.0.0.5", EAnswer::kNodeStatus, "1.0");
  Serve("127.0.0.30", 80).ServeStatus(kVersionPath, 200, "2.0");
  StartHosts();
  const struct {
    const char* name;
    Strings arguments;
    int status;
    Strings printed;  // sorted
  } cases[] = {
      {"swept: no answer, no probe", {"127.0.0.30"}, 1, {}},
      {"probed directly", {"--no-sweep", "127.0.0.30"}, 0, {"http://127.0.0.30/tarvolo"}},
      {"a block probed directly",
       {"--no-sweep", "127.0.0.0/24"},
       0,
       {"http://127.0.0.30/tarvolo", "http://127.0.0.5/tarvolo"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int askedBefore = m_nbns.RequestsTo("127.0.0.5");
    const SProgramRun run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    Strings printed = Lines(run.out);
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed, c.printed);
    if (c.arguments.front() == "--no-sweep") {
      EXPECT_EQ(m_nbns.RequestsTo("127.0.0.5"), askedBefore);
    }
  }
}

TEST_F(FinderRunTest, JsonLinesCarryAddressPortAndTheVersionEscaped) {
  AddHost("192.0.2.5", EAnswer::kNodeStatus, "3.1.4 lab build\nsecond line\n");
  AddHost("192.0.2.9", EAnswer::kNodeStatus, "",
          "\x1b]0;owned\x07\"},{\"url\":\"x\xff\t" + std::string(80, 'v') + "\r\n");
  StartHosts();

  const SProgramRun run = Run({"--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  const Strings printed = Lines(run.out);
  EXPECT_EQ(std::set<std::string>(printed.begin(), printed.end()),
            (std::set<std::string>{
                R"({"url":"http://192.0.2.5/tarvolo","address":"192.0.2.5","port":80,)"
                R"("version":"3.1.4 lab build","name":"TESTHOST","mac":null})",
                R"({"url":"http://192.0.2.9:81/tarvolo","address":"192.0.2.9","port":81,)"
                R"("version":"\u001b]0;owned\u0007\"},{\"url\":\"x\ufffd\t)" +
                    std::string(64 - 24, 'v') + R"(","name":"TESTHOST","mac":null})"}))
      << run.out;
  // The version is the answer that made the host a server: nothing is asked twice.
  for (const auto& server : m_http) EXPECT_EQ(server->RequestCount(), 1u);
}

TEST_F(FinderRunTest, NoServerFoundExitsWithOneAndPrintsNothing) {
  AddHost("192.0.2.5", EAnswer::kNodeStatus);
  StartHosts();
  const SProgramRun run = Run({"--save"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(std::filesystem::exists(m_conf)) << "a search that found nothing saves nothing";
}

// Takes the search port, as a running window does.
class CPortTaker {
 public:
  bool Take() {
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(kSearchPort);
    return m_fd >= 0 && bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
  }
  void Release() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }
  ~CPortTaker() { Release(); }

 private:
  int m_fd = -1;
};

TEST_F(FinderRunTest, ErrorsExitWithTwoAndSaySoOnStandardError) {
  struct SErrorCase {
    const char* name;
    Strings arguments;
    std::function<bool()> arrange;  // false when the case cannot be set up
    std::function<void()> restore;
    std::string said;  // in the first line on standard error
    bool bHint;        // a mistake of the command line: the pointer to --help follows
  };
  CPortTaker window;
  const SErrorCase cases[] = {
      {"port taken",
       {},
       [&] { return window.Take(); },
       [&] { window.Release(); },
       "4321 is in use",
       false},
      {"loopback only",
       {},
       [] { return SetSweptNetworkUp(false); },
       [] { SetSweptNetworkUp(true); },
       "no local IPv4 network",
       false},
      {"no network up at all",
       {},
       [] { return SetSweptNetworkUp(false) && SetLoopbackUp(false); },
       [] {
         SetLoopbackUp(true);
         SetSweptNetworkUp(true);
       },
       "no local IPv4 network",
       false},
      {"bad argument", {"--wait", "5"}, [] { return true; }, [] {}, "'5'", true},
      {"unknown option", {"--bogus"}, [] { return true; }, [] {}, "'--bogus'", true},
      {"--all without --remembered", {"--all"}, [] { return true; }, [] {}, "--all", true},
      // A network operand is an argument too, though it is read after the options.
      {"network too wide", {"10.0.0.0/8"}, [] { return true; }, [] {}, "'10.0.0.0/8'", true},
      {"prefix too long", {"1.2.3.4/33"}, [] { return true; }, [] {}, "'1.2.3.4/33'", true},
      {"octet too large", {"10.0.0.300"}, [] { return true; }, [] {}, "'10.0.0.300'", true},
      {"junk", {"127.0.0.1", "junk"}, [] { return true; }, [] {}, "'junk'", true},
      // What the run meets is no mistake of the command line: a file, a line in it, the port.
      {"file missing",
       {"-f", "/nonexistent/list"},
       [] { return true; },
       [] {},
       "/nonexistent/list: No such file or directory",
       false},
      {"a bad line in a file",
       {"-f", m_directory.File("list")},
       [&] { return WriteFile(m_directory.File("list"), "127.0.0.1\njunk\n"); },
       [] {},
       "list: line 2: bad network 'junk'",
       false},
      // No route to the network named: every request fails, which is no search that found none.
      {"no request can be sent",
       {"198.51.100.0/24"},
       [] { return true; },
       [] {},
       "not one request could be sent",
       false},
      {"file is a directory",
       {"-f", m_directory.Path()},
       [] { return true; },
       [] {},
       m_directory.Path() + ": Is a directory",
       false},
  };
  for (const SErrorCase& error : cases) {
    SCOPED_TRACE(error.name);
    ASSERT_TRUE(error.arrange());
    const SProgramRun run = Run(error.arguments);
    error.restore();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    const Strings lines = Lines(run.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(error.said), std::string::npos) << run.err;
    EXPECT_EQ(lines[0].rfind("trevask-find: ", 0), 0u) << run.err;
    // One line names the mistake; the usage is --help's, never printed here.
    EXPECT_EQ(run.err.find("Usage:"), std::string::npos) << run.err;
    if (error.bHint) {
      EXPECT_EQ(lines, (Strings{lines[0], "Try 'trevask-find --help' for more information."}));
    } else {
      EXPECT_EQ(lines.size(), 1u) << run.err;
    }
  }
}

TEST_F(FinderRunTest, HelpAndVersionGoToStandardOutput) {
  const SProgramRun help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: trevask-find", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  const SProgramRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "trevask-find " TREVASK_VERSION "\n");
}

TEST_F(FinderRunTest, StopSignalsEndTheRunWith128AndTheSignalAndNothingLeft) {
  struct SStopCase {
    const char* name;
    int signal;
    Strings arguments;
    const char* heldHost;  // its web server holds the probe: the signal comes then
    bool bOnTerminal;      // standard error on a terminal, which must show nothing in the end
    bool bSweepEnded;      // the signal waits for the terminal to show that the sweep has ended
  };
  // .5 is probed while the sweep goes on; .250 is among the sweep's last addresses, so its probe
  // runs on after the sweep has ended; the remembered server is re-probed without a sweep.
  const SStopCase cases[] = {
      {"Ctrl-C during the sweep", SIGINT, {"--save"}, "192.0.2.5", false, false},
      {"SIGTERM during the sweep", SIGTERM, {"--save", "--json"}, "192.0.2.5", false, false},
      {"SIGHUP during the sweep", SIGHUP, {"--save"}, "192.0.2.5", true, false},
      {"Ctrl-C during the last probes", SIGINT, {"--save"}, "192.0.2.250", true, true},
      {"SIGTERM during the last probes", SIGTERM, {"--save"}, "192.0.2.250", true, true},
      {"SIGHUP during the last probes", SIGHUP, {"--save"}, "192.0.2.250", true, true},
      {"Ctrl-C while re-probing", SIGINT, {"--remembered"}, "192.0.2.7", false, false},
      {"SIGTERM while re-probing", SIGTERM, {"--remembered"}, "192.0.2.7", true, false},
      {"SIGHUP while re-probing", SIGHUP, {"--remembered"}, "192.0.2.7", true, false},
  };
  ASSERT_TRUE(m_nbns.Add("192.0.2.5", EAnswer::kNodeStatus));
  ASSERT_TRUE(m_nbns.Add("192.0.2.250", EAnswer::kNodeStatus));
  StartHosts();
  std::map<std::string, CHttpTestServer*> held;
  for (const char* host : {"192.0.2.5", "192.0.2.250", "192.0.2.7"}) {
    CHttpTestServer& server = Serve(host, 80);
    server.ServeSilence("*");
    held[host] = &server;
  }
  for (const SStopCase& stop : cases) {
    SCOPED_TRACE(stop.name);
    ASSERT_TRUE(WriteFile(m_conf, ConfWith({"http://192.0.2.7/tarvolo"})));
    const std::string before = ReadFile(m_conf);
    CHttpTestServer& server = *held[stop.heldHost];
    const std::size_t asked = server.RequestCount();
    CProgramProcess process;
    ASSERT_TRUE(process.Start(m_program, stop.arguments,
                              {.bErrOnTerminal = stop.bOnTerminal, .terminalColumns = 40}));
    EXPECT_TRUE(server.WaitForRequests(asked + 1, std::chrono::seconds(60)));
    SProgramRun run;
    if (stop.bSweepEnded) {
      EXPECT_TRUE(process.ReadUntil(
          run,
          [](const SProgramRun& seen) {
            return seen.err.find("probes still") != std::string::npos;
          },
          kRunBound))
          << run.err;
    }
    process.Signal(stop.signal);
    ASSERT_TRUE(process.Finish(run, kCloseBound)) << "did not end after the signal";
    EXPECT_EQ(run.status, 128 + stop.signal) << run.err;
    EXPECT_EQ(run.out, "");
    if (stop.bOnTerminal) {
      EXPECT_EQ(TerminalScreen(run.err, 40), Strings{}) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(ReadFile(m_conf), before);
    EXPECT_EQ(ListDirectory(m_directory.Path()),
              (std::set<std::string>{"conf.dat", "trevask-find"}));
  }
}

// The main thread is held in a write to a full terminal (standard error) while a worker hands it
// a found server: the stop must release that worker, or joining it waits for ever.
TEST_F(FinderRunTest, StopWhileAWorkerWaitsToHandOverAServerEndsWithNothingWritten) {
  ASSERT_TRUE(WriteFile(m_conf, kEarlierConf));
  ASSERT_TRUE(m_nbns.Add("192.0.2.5", EAnswer::kNodeStatus));
  StartHosts();
  // Both ports at the gate: should a probe run out of time before the gate opens, the next waits.
  // The servers end before the gate they hold requests at.
  CRequestGate gate(0, HangGuard(std::chrono::seconds(60)));
  CHttpTestServer ports[2];
  for (unsigned short port : {80, 81}) {
    CHttpTestServer& server = ports[port - 80];
    server.ServeAtGate("*", gate, 200, "1.0");
    ASSERT_TRUE(server.Start("192.0.2.5", port));
  }

  CProgramProcess process;
  // A slow sweep: its progress is drawn anew long after the probe is held.
  ASSERT_TRUE(process.Start(m_program, {"--save", "--wait", "100"}, /*stderrOnTerminal=*/true));
  ASSERT_TRUE(gate.WaitForHeld(1)) << "the server was never probed";
  ASSERT_TRUE(process.BlockMainThreadOnTerminal()) << "the progress never met the full terminal";
  gate.Open();
  ASSERT_TRUE(process.WaitUntilWakeUpPending()) << "the server was never handed over";
  process.Signal(SIGINT);
  SProgramRun run;
  ASSERT_TRUE(process.Finish(run, kCloseBound)) << "did not end after the signal";
  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(run.out, "");
  ExpectNothingWritten();
}

TEST_F(FinderRunTest, AFailedWriteEndsTheRunWithTwoAndSaysWhy) {
  using EOut = SProgramStreams::EOut;
  struct SOutputCase {
    const char* name;
    Strings arguments;
    EOut out;
    const char* said;  // the one line left on the terminal
  };
  const SOutputCase cases[] = {
      {"a search to a full disk", {"--save"}, EOut::kFile, "No space left on device"},
      {"--json to a full disk", {"--json", "--save"}, EOut::kFile, "No space left on device"},
      {"a search to a closed output", {"--save"}, EOut::kClosed, "Bad file descriptor"},
      {"--remembered to a full disk", {"--remembered"}, EOut::kFile, "No space left on device"},
      {"--help to a full disk", {"--help"}, EOut::kFile, "No space left on device"},
      {"--version to a closed output", {"--version"}, EOut::kClosed, "Bad file descriptor"},
  };
  AddHost("192.0.2.5", EAnswer::kNodeStatus, "1.0");
  m_http.back()->ServeStatus("/tarvolo", 200, "the application");  // for the re-probe
  StartHosts();
  for (const SOutputCase& output : cases) {
    SCOPED_TRACE(output.name);
    ASSERT_TRUE(WriteFile(m_conf, ConfWith({"http://192.0.2.5/tarvolo"})));
    const std::string before = ReadFile(m_conf);
    const SProgramRun run = Run(output.arguments, {.out = output.out,
                                                   .outFile = "/dev/full",
                                                   .bErrOnTerminal = true,
                                                   .terminalColumns = 100});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(TerminalScreen(run.err, 100),
              Strings{std::string("trevask-find: standard output: ") + output.said})
        << run.err;
    EXPECT_EQ(ReadFile(m_conf), before) << "a list the reader did not get is not saved";
  }
}

TEST_F(FinderRunTest, APipeClosedEarlyEndsTheRunAt141Silently) {
  // .5 is found at once; .9's version file is held until the reader has gone, as `head -n 1`
  // goes after the first line.
  CRequestGate gate(0, HangGuard(std::chrono::seconds(60)));
  AddHost("192.0.2.5", EAnswer::kNodeStatus, "1.0");
  AddHost("192.0.2.9", EAnswer::kNodeStatus);
  // Declared after the gate, so that it ends before the gate it holds requests at.
  CHttpTestServer held;
  held.ServeAtGate(kVersionPath, gate, 200, "2.0");
  ASSERT_TRUE(held.Start("192.0.2.9", 80));
  StartHosts();
  ASSERT_TRUE(WriteFile(m_conf, kEarlierConf));
  CProgramProcess process;
  ASSERT_TRUE(
      process.Start(m_program, {"--save"}, {.bErrOnTerminal = true, .terminalColumns = 60}));
  SProgramRun run;
  ASSERT_TRUE(process.ReadUntil(
      run, [](const SProgramRun& seen) { return seen.out.find('\n') != std::string::npos; },
      kRunBound));
  EXPECT_EQ(run.out, "http://192.0.2.5/tarvolo\n");
  process.CloseOutput();
  gate.Open();
  ASSERT_TRUE(process.Finish(run, kRunBound));
  EXPECT_EQ(run.status, 141) << run.err;
  EXPECT_EQ(TerminalScreen(run.err, 60), Strings{}) << run.err;
  ExpectNothingWritten();
}

TEST_F(FinderRunTest, TheProgressLineFitsTheTerminalAndLeavesNothingBehind) {
  for (const unsigned short columns : {40, 100}) {
    SCOPED_TRACE(columns);
    // The server is found after the sweep, so that the longest progress line (the probes still
    // running) is on the screen first: one of the sweep's last addresses, its answer held until
    // then.
    CRequestGate gate(0, HangGuard(std::chrono::seconds(60)));
    CNodeStatusResponders nbns;
    ASSERT_TRUE(nbns.Add("192.0.2.250", EAnswer::kNodeStatus));
    ASSERT_TRUE(nbns.Start());
    CHttpTestServer web;
    ASSERT_TRUE(web.Start("192.0.2.250", 80));
    web.ServeAtGate(kVersionPath, gate, 200, "1.0");
    CProgramProcess process;
    ASSERT_TRUE(process.Start(m_program, {}, {.bErrOnTerminal = true, .terminalColumns = columns}));
    SProgramRun run;
    EXPECT_TRUE(process.ReadUntil(
        run, [](const SProgramRun& seen) { return seen.err.find("probes") != std::string::npos; },
        kRunBound))
        << run.err;
    gate.Open();
    ASSERT_TRUE(process.Finish(run, kRunBound));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "http://192.0.2.250/tarvolo\n");
    // The progress is gone; what is left is the line that says how the run ended.
    const STerminalEnd end = SplitLastLine(run.err);
    EXPECT_TRUE(IsSummary(end.last, "1 server found")) << run.err;
    EXPECT_EQ(TerminalScreen(run.err, columns), Strings{end.last}) << run.err;
    // Redrawn in place: never a row of its own, never a character in the last column.
    const std::string& progress = end.before;
    EXPECT_EQ(progress.find('\n'), std::string::npos) << run.err;
    std::size_t longest = 0;
    for (std::size_t start = 0; start < progress.size();) {
      const std::size_t end = std::min(progress.find('\r', start), progress.size());
      longest = std::max(longest, end - start);
      start = end + 1;
    }
    EXPECT_LT(longest, columns) << run.err;
  }
}

TEST_F(FinderRunTest, SaveWritesTheServersNewestFirstAsTheWindowDoes) {
  ASSERT_TRUE(WriteFile(m_conf, kEarlierConf));
  AddHost("192.0.2.5", EAnswer::kNodeStatus, "1.0");
  AddHost("192.0.2.9", EAnswer::kNodeStatus, "", "2.0");
  AddHost("192.0.2.200", EAnswer::kNodeStatus, "3.0");
  StartHosts();
  const SProgramRun run = Run({"--save"});
  EXPECT_EQ(run.status, 0) << run.err;
  Strings printed = Lines(run.out);
  ASSERT_EQ(printed.size(), 3u) << run.out;
  // Printed as found; the window lists the newest on top and saves the list top to bottom.
  std::reverse(printed.begin(), printed.end());
  EXPECT_EQ(ReadFile(m_conf), ConfWith(printed));
}

TEST_F(FinderRunTest, RememberedPrintsTheLiveOnesInTheirOrderAndNamesTheOthers) {
  CPortTaker window;
  ASSERT_TRUE(window.Take()) << "the re-probe needs no search port: a window may hold it";
  AddHost("192.0.2.7", EAnswer::kNodeStatus);  // counts the sweep's requests, if any came
  StartHosts();
  // The remembered URL itself is asked (the application's page), the version file for --json.
  CHttpTestServer& live7 = Serve("192.0.2.7", 80);
  live7.ServeStatus("/tarvolo", 200, "the application");
  live7.ServeStatus(kVersionPath, 200, "7.0");
  Serve("192.0.2.9", 81).ServeStatus("*", 200, "9.0\n");
  Serve("192.0.2.6", 80).ServeStatus("*", 200, "6.0\n");
  const std::string conf =
      ConfWith({"http://192.0.2.7/tarvolo", "http://192.0.2.8/tarvolo", "ftp://192.0.2.7/tarvolo",
                "http://192.0.2.9:81/tarvolo", "http://192.0.2.6/tarvolo"});
  ASSERT_TRUE(WriteFile(m_conf, conf));

  const SProgramRun run = Run({"--remembered"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out), (Strings{"http://192.0.2.7/tarvolo", "http://192.0.2.9:81/tarvolo",
                                     "http://192.0.2.6/tarvolo"}));
  // The entry that is no server address is named as the file is read; a check must see which
  // server is down: each that did not answer is named, in its order.
  const std::string silent =
      "trevask-find: " + m_conf +
      ": \"ftp://192.0.2.7/tarvolo\" is not an http:// server address; skipped\n"
      "trevask-find: http://192.0.2.8/tarvolo did not answer\n";
  EXPECT_EQ(run.err, silent);
  const SProgramRun json = Run({"--remembered", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(Lines(json.out),
            (Strings{R"({"url":"http://192.0.2.7/tarvolo","address":"192.0.2.7","port":80,)"
                     R"("version":"7.0","name":null,"mac":null,"answered":true})",
                     R"({"url":"http://192.0.2.8/tarvolo","address":"192.0.2.8","port":80,)"
                     R"("version":null,"name":null,"mac":null,"answered":false})",
                     R"({"url":"http://192.0.2.9:81/tarvolo","address":"192.0.2.9","port":81,)"
                     R"("version":"9.0","name":null,"mac":null,"answered":true})",
                     R"({"url":"http://192.0.2.6/tarvolo","address":"192.0.2.6","port":80,)"
                     R"("version":"6.0","name":null,"mac":null,"answered":true})"}));
  EXPECT_EQ(json.err, silent);
  EXPECT_EQ(m_nbns.RequestsTo("192.0.2.7"), 0) << "--remembered sweeps nothing";
  EXPECT_EQ(ReadFile(m_conf), conf);
}

// --all: 0 only when every remembered server answered, 3 when some did not, 1 when none did.
TEST_F(FinderRunTest, RememberedAllAsksThatEveryOneAnswers) {
  for (const char* host : {"127.0.0.7", "127.0.0.9"}) {
    Serve(host, 80).ServeStatus("/tarvolo", 200, "the application");
  }
  const std::string live7 = "http://127.0.0.7/tarvolo";
  const std::string live9 = "http://127.0.0.9/tarvolo";
  const std::string dead = "http://127.0.0.8/tarvolo";
  const std::string named = "trevask-find: " + dead + " did not answer\n";
  const struct {
    const char* name;
    Strings remembered;
    Strings arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"every one answered", {live7, live9}, {"--all"}, 0, live7 + "\n" + live9 + "\n", ""},
      {"one of three silent",
       {live7, dead, live9},
       {"--all"},
       3,
       live7 + "\n" + live9 + "\n",
       named},
      {"one of three silent, without --all",
       {live7, dead, live9},
       {},
       0,
       live7 + "\n" + live9 + "\n",
       named},
      {"none answered", {dead}, {"--all"}, 1, "", named},
      {"--json",
       {dead, live9},
       {"--all", "--json"},
       3,
       R"({"url":"http://127.0.0.8/tarvolo","address":"127.0.0.8","port":80,"version":null,)"
       R"("name":null,"mac":null,"answered":false})"
       "\n"
       R"({"url":"http://127.0.0.9/tarvolo","address":"127.0.0.9","port":80,"version":null,)"
       R"("name":null,"mac":null,"answered":true})"
       "\n",
       named},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFile(m_conf, ConfWith(c.remembered)));
    Strings arguments = {"--remembered"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const SProgramRun run = Run(arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

// A list written by hand is read tolerantly and loudly: blanks around the entries and after
// "ip=" are ignored; an entry that is no http:// server address is named, one line each, and
// skipped; only the first "ip=" line counts. What is named cannot reach the terminal as a control
// sequence, and a list of many such entries is named by its first ones and a count.
TEST_F(FinderRunTest, RememberedReadsAHandWrittenListTolerantlyAndLoudly) {
  const std::string seven = "http://127.0.0.7/tarvolo";
  const std::string eight = "http://127.0.0.8/tarvolo";
  Serve("127.0.0.7", 80).ServeStatus("/tarvolo", 200, "the application");
  Serve("127.0.0.8", 80).ServeStatus("/tarvolo", 200, "the application");
  const auto skipped = [&](const std::string& shown) {
    return "trevask-find: " + m_conf + ": " + shown +
           " is not an http:// server address; skipped\n";
  };
  std::string manyJunk;
  std::string manySaid;
  for (int i = 0; i < 12; ++i) {
    manyJunk += "junk" + std::to_string(i) + ";";
    if (i < 10) manySaid += skipped("\"junk" + std::to_string(i) + "\"");
  }
  manySaid += "trevask-find: " + m_conf +
              ": 2 more entries that are not http:// server addresses; skipped\n";
  const std::string longEntry = "ftp://" + std::string(200, 'x');
  const struct {
    const char* name;
    std::string ip;  // the lines after [USER]
    int status;
    Strings printed;
    std::string err;
  } cases[] = {
      {"a blank after the separator", "ip=" + seven + "; " + eight, 0, {seven, eight}, ""},
      {"a blank after ip=", "ip= " + seven, 0, {seven}, ""},
      {"blanks and tabs around each entry",
       "ip= \t" + seven + " \t;\t " + eight + " \t",
       0,
       {seven, eight},
       ""},
      {"entries that are no http:// server address",
       "ip=ftp://127.0.0.7/tarvolo; 127.0.0.8 ;" + seven + ";HTTP://127.0.0.8/tarvolo",
       0,
       {seven},
       skipped("\"ftp://127.0.0.7/tarvolo\"") + skipped("\"127.0.0.8\"") +
           skipped("\"HTTP://127.0.0.8/tarvolo\"")},
      {"only such entries", "ip=file:///dev/zero", 1, {}, skipped("\"file:///dev/zero\"")},
      {"a second ip= line does not count",
       "ip=ftp://x\r\nip=" + seven,
       1,
       {},
       skipped("\"ftp://x\"")},
      {"a second ip= line after a good one does not count either",
       "ip=" + seven + "\r\nip=ftp://x;" + eight,
       0,
       {seven},
       ""},
      {"control characters shown escaped",
       "ip=\x1b]0;owned\x07;" + seven,
       0,
       {seven},
       skipped(R"("\u001b]0")") + skipped(R"("owned\u0007")")},
      {"a long entry cut",
       "ip=" + longEntry,
       1,
       {},
       skipped("\"" + longEntry.substr(0, 80) + "\"...")},
      {"many such entries", "ip=" + manyJunk + seven, 0, {seven}, manySaid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFile(m_conf, "[USER]\r\n" + c.ip + "\r\n[SYSTEM]\r\n"));
    const SProgramRun run = Run({"--remembered"});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(Lines(run.out), c.printed);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(FinderRunTest, RememberedWithNothingRememberedExitsWithOneSilently) {
  const SProgramRun run = Run({"--remembered"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "") << "no conf.dat is nothing remembered, not an error";
  EXPECT_FALSE(std::filesystem::exists(m_conf));
}

// --remembered tells a conf.dat that is not there (nothing remembered yet) apart from one that is
// there but cannot be used, which a check must not take for servers that are down.
TEST_F(FinderRunTest, RememberedTellsMissingSettingsFromBrokenOnes) {
  Serve("127.0.0.7", 80).ServeStatus("/tarvolo", 200, "the application");
  CAsNobody nobody;
  ASSERT_TRUE(nobody.Prepare(m_directory.Path(), m_program)) << "needs setpriv and nobody";
  const std::string other = m_directory.File("other.dat");
  struct SSettingsCase {
    const char* name;
    std::function<void()> arrange;
    Strings arguments;
    bool bAsNobody;
    int status;
    std::string out;
    std::string err;
  };
  const std::string live = "http://127.0.0.7/tarvolo\n";
  const SSettingsCase cases[] = {
      {"missing", [] {}, {}, false, 1, "", ""},
      {"empty", [&] { WriteFile(m_conf, ""); }, {}, false, 1, "", ""},
      {"a directory",
       [&] { std::filesystem::create_directory(m_conf); },
       {},
       false,
       2,
       "",
       "trevask-find: " + m_conf + ": Is a directory\n"},
      {"damaged",
       [&] { WriteFile(m_conf, "[USER]\r\nip=x\r\n[USER]\r\n"); },
       {},
       false,
       2,
       "",
       "trevask-find: " + m_conf + ": not a settings file this program can read (line 3)\n"},
      {"unreadable",
       [&] {
         WriteFile(m_conf, ConfWith({"http://127.0.0.7/tarvolo"}));
         ::chmod(m_conf.c_str(), 0);
       },
       {},
       true,
       2,
       "",
       "trevask-find: " + m_conf + ": Permission denied\n"},
      {"one live entry",
       [&] { WriteFile(m_conf, ConfWith({"http://127.0.0.7/tarvolo"})); },
       {},
       false,
       0,
       live,
       ""},
      {"--config names another file",
       [&] { WriteFile(other, ConfWith({"http://127.0.0.7/tarvolo"})); },
       {"--config", other},
       false,
       0,
       live,
       ""},
      {"--config names a missing file",
       [] {},
       {"--config", other},
       false,
       2,
       "",
       "trevask-find: " + other + ": No such file or directory\n"},
  };
  for (const SSettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SProgramRun run = RunSettingsCase("--remembered", other, c.arrange, c.arguments,
                                            c.bAsNobody ? &nobody : nullptr);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  // On a terminal, nothing remembered is explained; the status stays that of no server.
  std::filesystem::remove_all(m_conf);
  const SProgramRun told = Run({"--remembered"}, /*stderrOnTerminal=*/true);
  EXPECT_EQ(told.status, 1);
  EXPECT_NE(told.err.find("no server remembered yet (" + m_conf + " does not exist)"),
            std::string::npos)
      << told.err;
}

// A save that writes nothing is an error, said after the servers were printed; a damaged file is
// simply replaced, and --config names the file to write.
TEST_F(FinderRunTest, SaveThatWritesNothingIsAnErrorAfterTheServers) {
  AddHost("192.0.2.5", EAnswer::kNodeStatus, "1.0");
  StartHosts();
  CAsNobody nobody;
  ASSERT_TRUE(nobody.Prepare(m_directory.Path(), m_program)) << "needs setpriv and nobody";
  const std::string other = m_directory.File("other.dat");
  const std::string saved = ConfWith({"http://192.0.2.5/tarvolo"});
  struct SSaveCase {
    const char* name;
    std::function<void()> arrange;
    Strings arguments;
    bool bAsNobody;
    int status;
    std::string err;
    std::string written;  // what the file holds afterwards; empty: not checked (no file)
    std::string file;
  };
  const SSaveCase cases[] = {
      {"missing", [] {}, {}, false, 0, "", saved, m_conf},
      {"damaged", [&] { WriteFile(m_conf, "[USER]\n[USER]\n"); }, {}, false, 0, "", saved, m_conf},
      {"a directory",
       [&] { std::filesystem::create_directory(m_conf); },
       {},
       false,
       2,
       "trevask-find: " + m_conf + ": cannot be written; the servers found are not remembered\n",
       "",
       m_conf},
      {"unwritable as an ordinary user",
       [&] {
         WriteFile(m_conf, kEarlierConf);
         ::chmod(m_conf.c_str(), 0);
       },
       {},
       true,
       2,
       "trevask-find: " + m_conf + ": cannot be written; the servers found are not remembered\n",
       "",
       m_conf},
      {"--config", [] {}, {"--config", other}, false, 0, "", saved, other},
  };
  for (const SSaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SProgramRun run =
        RunSettingsCase("--save", other, c.arrange, c.arguments, c.bAsNobody ? &nobody : nullptr);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, "http://192.0.2.5/tarvolo\n");
    EXPECT_EQ(run.err, c.err);
    if (!c.written.empty()) {
      EXPECT_EQ(ReadFile(c.file), c.written);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(m_conf)) << "--config wrote only the file it named";
}

// The program as the package installs it: the test's directory is bound over the install
// directory in a mount namespace of the run's own, so that the copy there is the installed one,
// which adds the administrator's list to the user's.
class CInstalledRun {
 public:
  CInstalledRun(const std::string& directory, const std::string& program)
      : m_directory(directory), m_program(program) {}
  ~CInstalledRun() {
    for (const auto& [name, previous] : m_previous) {
      if (previous) {
        ::setenv(name.c_str(), previous->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  void SetEnvironment(const std::string& name, const std::string& value) {
    const char* previous = ::getenv(name.c_str());
    m_previous.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  SProgramRun Run(const Strings& arguments) const {
    const std::string installed = std::string(TREVASK_INSTALLED_BINDIR) + "/" +
                                  std::filesystem::path(m_program).filename().string();
    Strings command = {
        "--mount",
        "--propagation",
        "private",
        "--",
        "/bin/sh",
        "-c",
        "mount --bind \"$0\" " TREVASK_INSTALLED_BINDIR " && exec " + installed + " \"$@\"",
        m_directory};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram("/usr/bin/unshare", command, kRunBound);
  }

 private:
  std::string m_directory;
  std::string m_program;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_previous;
};

// An installed copy lists the user's servers, then the administrator's that the user's list does
// not hold; an administrator's file it cannot use is named, skipped, and changes nothing else.
TEST_F(FinderRunTest, InstalledCopyAddsTheAdministratorsServersToTheUsers) {
  for (const char* host : {"127.0.0.7", "127.0.0.8", "127.0.0.9"}) {
    Serve(host, 80).ServeStatus("/tarvolo", 200, "the application");
  }
  const std::string user = m_directory.File("home/trevask/conf.dat");
  const std::string machine = m_directory.File("etc/trevask/conf.dat");
  std::filesystem::create_directories(m_directory.File("home/trevask"));
  std::filesystem::create_directories(m_directory.File("etc/trevask"));
  CInstalledRun installed(m_directory.Path(), m_program);
  installed.SetEnvironment("XDG_CONFIG_HOME", m_directory.File("home"));
  installed.SetEnvironment("XDG_CONFIG_DIRS", m_directory.File("etc"));
  const SProgramRun probe = installed.Run({"--version"});
  TREVASK_SKIP_UNLESS(probe.status == 0, "needs a mount namespace of its own (root): " + probe.err);

  const std::string damaged = "[USER]\r\n[USER]\r\n";
  struct SInstalledCase {
    const char* name;
    std::string user;
    std::string machine;
    int status;
    std::string out;
    std::string err;
  };
  const SInstalledCase cases[] = {
      {"both, overlapping", ConfWith({"http://127.0.0.9/tarvolo", "http://127.0.0.6/tarvolo"}),
       ConfWith(
           {"http://127.0.0.6/tarvolo", "http://127.0.0.7/tarvolo", "http://127.0.0.9/tarvolo"}),
       0, "http://127.0.0.9/tarvolo\nhttp://127.0.0.7/tarvolo\n",
       "trevask-find: http://127.0.0.6/tarvolo did not answer\n"},
      {"administrator's only", "", ConfWith({"http://127.0.0.8/tarvolo"}), 0,
       "http://127.0.0.8/tarvolo\n", ""},
      {"damaged administrator's file", ConfWith({"http://127.0.0.9/tarvolo"}), damaged, 0,
       "http://127.0.0.9/tarvolo\n",
       "trevask-find: " + machine +
           ": not a settings file this program can read (line 2) (the administrator's list is "
           "skipped)\n"},
      {"the administrator's list written by hand, a user's entry that is no server",
       ConfWith({"http://127.0.0.9/tarvolo", "127.0.0.7"}),
       "[USER]\r\nip= http://127.0.0.8/tarvolo ;\tftp://x\r\n", 0,
       "http://127.0.0.9/tarvolo\nhttp://127.0.0.8/tarvolo\n",
       "trevask-find: " + user + ": \"127.0.0.7\" is not an http:// server address; skipped\n" +
           "trevask-find: " + machine +
           ": \"ftp://x\" is not an http:// server address; skipped\n"},
      {"damaged user's file, the administrator's still printed", damaged,
       ConfWith({"http://127.0.0.8/tarvolo"}), 2, "http://127.0.0.8/tarvolo\n",
       "trevask-find: " + user + ": not a settings file this program can read (line 2)\n"},
  };
  for (const SInstalledCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(user);
    if (!c.user.empty()) WriteFile(user, c.user);
    WriteFile(machine, c.machine);
    const SProgramRun run = installed.Run({"--remembered"});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadFile(machine), c.machine) << "never written";
  }
}

TEST_F(FinderRunTest, ProgressGoesToATerminalAndIsClearedAtTheEnd) {
  AddHost("192.0.2.5", EAnswer::kNodeStatus, "1.0");
  StartHosts();
  const SProgramRun run = Run({}, /*stderrOnTerminal=*/true);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "http://192.0.2.5/tarvolo\n") << "the progress never reaches the pipe";
  EXPECT_NE(run.err.find("/254 addresses"), std::string::npos) << run.err;
  // Redrawn in place: no line end; the last thing drawn is blanks over the line, and then the
  // line that says how the run ended.
  const STerminalEnd end = SplitLastLine(run.err);
  EXPECT_TRUE(IsSummary(end.last, "1 server found")) << run.err;
  EXPECT_EQ(end.before.find('\n'), std::string::npos) << run.err;
  const std::string last =
      end.before.substr(end.before.find_last_of('\r', end.before.size() - 2) + 1);
  EXPECT_EQ(last.find_first_not_of(" \r"), std::string::npos) << run.err;
}

// On a terminal a run that reached its end says so in one last line, also when it found nothing;
// into a pipe, the same runs write nothing more than before (a remembered server that did not
// answer is named either way).
TEST_F(FinderRunTest, ARunOnATerminalEndsWithOneLineSayingWhatItFound) {
  AddHost("127.0.0.5", EAnswer::kNodeStatus, "1.0");
  m_http.back()->ServeStatus("/tarvolo", 200, "the application");  // for the re-probe
  AddHost("127.0.0.6", EAnswer::kNodeStatus);
  StartHosts();
  ASSERT_TRUE(
      WriteFile(m_conf, ConfWith({"http://127.0.0.5/tarvolo", "http://127.0.0.8/tarvolo"})));
  const std::string silent = "trevask-find: http://127.0.0.8/tarvolo did not answer";
  const struct {
    const char* name;
    Strings arguments;
    int status;
    std::string out;
    Strings before;  // the lines on the screen before the last
    std::string last;
  } cases[] = {
      {"a search that found one",
       {"127.0.0.5"},
       0,
       "http://127.0.0.5/tarvolo\n",
       {},
       "1 server found"},
      {"a search that found none", {"127.0.0.6"}, 1, "", {}, "no server found"},
      {"the remembered servers",
       {"--remembered"},
       0,
       "http://127.0.0.5/tarvolo\n",
       {silent},
       "1 of 2 remembered servers answered"},
  };
  constexpr unsigned short kColumns = 200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SProgramRun shown =
        Run(c.arguments, {.bErrOnTerminal = true, .terminalColumns = kColumns});
    EXPECT_EQ(shown.status, c.status) << shown.err;
    EXPECT_EQ(shown.out, c.out);
    Strings screen = TerminalScreen(shown.err, kColumns);
    ASSERT_EQ(screen.size(), c.before.size() + 1) << shown.err;
    EXPECT_TRUE(IsSummary(screen.back(), c.last)) << shown.err;
    screen.pop_back();
    EXPECT_EQ(screen, c.before);

    const SProgramRun piped = Run(c.arguments);
    EXPECT_EQ(piped.status, c.status) << piped.err;
    EXPECT_EQ(piped.out, c.out);
    std::string before;
    for (const std::string& line : c.before) before += line + "\n";
    EXPECT_EQ(piped.err, before);
  }
}

}  // namespace
