#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "LocalNetworks.h"
#include "PrivateNetwork.h"
#include "TestEnvironment.h"

namespace {

// Records the calls that collecting the prefixes makes, in order.
class CCallRecordingView : public ILocalNetworksView {
 public:
  std::vector<std::string> m_calls;

  void ShowLocalAddress(std::uint32_t address) override {
    m_calls.push_back("address " + FormatIpv4(address));
  }
  void SetStartAddress(std::uint32_t address) override {
    m_calls.push_back("start " + FormatIpv4(address));
  }
};

std::uint32_t Ipv4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

TEST(LocalNetworksTest, FormatsOctetsInDecimalWithoutLeadingZeros) {
  const struct {
    std::uint32_t address;
    const char* full;
    const char* prefix;
  } cases[] = {
      {Ipv4(0, 0, 0, 0), "0.0.0.0", "0.0.0"},
      {Ipv4(10, 0, 0, 5), "10.0.0.5", "10.0.0"},
      {Ipv4(192, 168, 1, 10), "192.168.1.10", "192.168.1"},
      {Ipv4(127, 0, 0, 1), "127.0.0.1", "127.0.0"},
      {Ipv4(1, 20, 3, 40), "1.20.3.40", "1.20.3"},
      {Ipv4(255, 255, 255, 255), "255.255.255.255", "255.255.255"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatIpv4(c.address), c.full);
    EXPECT_EQ(FormatPrefix24(c.address), c.prefix);
  }
}

TEST(LocalNetworksTest, CollectShowsEveryAddressSetsTheFirstAndKeepsDuplicates) {
  CCallRecordingView view;
  const auto prefixes = CollectLocalNetworks(
      {Ipv4(192, 168, 1, 10), Ipv4(10, 0, 0, 5), Ipv4(192, 168, 1, 11), Ipv4(127, 0, 0, 1)}, view);
  EXPECT_EQ(prefixes, (std::vector<std::string>{"192.168.1", "10.0.0", "192.168.1", "127.0.0"}));
  EXPECT_EQ(view.m_calls, (std::vector<std::string>{"address 192.168.1.10", "start 192.168.1.10",
                                                    "address 10.0.0.5", "address 192.168.1.11",
                                                    "address 127.0.0.1"}));
}

TEST(LocalNetworksTest, CollectWithoutAddressesDoesNothing) {
  CCallRecordingView view;
  EXPECT_TRUE(CollectLocalNetworks({}, view).empty());
  EXPECT_TRUE(view.m_calls.empty());
}

// --- The addresses the kernel reports, in namespaces the test builds. ---

ino_t NetworkNamespaceOfThisThread() {
  struct stat info {};
  return stat("/proc/thread-self/ns/net", &info) == 0 ? info.st_ino : 0;
}

struct CNamespaceResult {
  bool madeNamespace = false;
  std::string failedCommand;
  std::vector<std::string> addresses;
};

// Builds the interfaces on a thread of its own that first moves into a fresh network namespace
// (the namespace is per thread and inherited by the `ip` processes it starts), then reads the
// addresses there. The namespace disappears with the thread, so other tests never see it.
CNamespaceResult ReadAddressesInFreshNamespace(const std::vector<std::vector<std::string>>& setup) {
  CNamespaceResult result;
  std::thread builder([&] {
    const ino_t before = NetworkNamespaceOfThisThread();
    if (before == 0 || unshare(CLONE_NEWNET) != 0 || NetworkNamespaceOfThisThread() == before)
      return;
    result.madeNamespace = true;
    for (const auto& command : setup) {
      if (!RunIp(command)) {
        for (const auto& arg : command) result.failedCommand += arg + " ";
        return;
      }
    }
    for (const std::uint32_t address : GetLocalIpv4Addresses())
      result.addresses.push_back(FormatIpv4(address));
  });
  builder.join();
  return result;
}

using Commands = std::vector<std::vector<std::string>>;

struct CInterfacesCase {
  const char* name;
  Commands setup;
  std::vector<std::string> expected;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const CInterfacesCase& c, std::ostream* os) {
  *os << c.name;
}

class LocalAddresses : public testing::TestWithParam<CInterfacesCase> {};

TEST_P(LocalAddresses, AreTheUpAndRunningOnesInKernelOrder) {
  const CNamespaceResult result = ReadAddressesInFreshNamespace(GetParam().setup);
  TREVASK_SKIP_UNLESS(result.madeNamespace,
                      "cannot make a network namespace of its own (needs CAP_SYS_ADMIN)");
  TREVASK_SKIP_UNLESS(result.failedCommand.empty(), "ip failed: " + result.failedCommand);
  EXPECT_EQ(result.addresses, GetParam().expected);
}

const Commands kLoopbackUp = {{"link", "set", "lo", "up"}};

// Interfaces that must not count: a veth pair that is down, and a veth that is up while its peer
// is down (up but without carrier, like a bridge whose last port went away).
const Commands kIdleInterfaces = {
    {"link", "add", "idle0", "type", "veth", "peer", "name", "idle1"},
    {"addr", "add", "172.22.0.1/24", "dev", "idle0"},
    {"addr", "add", "172.22.0.2/24", "dev", "idle1"},
    {"link", "add", "nocarrier0", "type", "veth", "peer", "name", "nocarrier1"},
    {"addr", "add", "172.23.0.1/24", "dev", "nocarrier0"},
    {"link", "set", "nocarrier0", "up"},
};

// Connected veth pairs, created out of index order (the kernel lists by interface index); two
// addresses of one /24 on one interface and two more on the two ends of one pair.
const Commands kConnectedInterfaces = {
    {"link", "add", "lan1", "index", "21", "type", "veth", "peer", "name", "peer1", "index", "31"},
    {"addr", "add", "10.0.0.5/8", "dev", "lan1"},
    {"addr", "add", "169.254.3.4/16", "dev", "lan1"},
    {"link", "add", "lan0", "index", "20", "type", "veth", "peer", "name", "peer0", "index", "30"},
    {"addr", "add", "192.168.1.10/24", "dev", "lan0"},
    {"addr", "add", "192.168.1.11/24", "dev", "lan0"},
    {"link", "add", "pair0", "index", "22", "type", "veth", "peer", "name", "pair1", "index", "23"},
    {"addr", "add", "172.20.5.1/24", "dev", "pair0"},
    {"addr", "add", "172.20.5.2/24", "dev", "pair1"},
    {"link", "set", "peer1", "up"},
    {"link", "set", "lan1", "up"},
    {"link", "set", "peer0", "up"},
    {"link", "set", "lan0", "up"},
    {"link", "set", "pair0", "up"},
    {"link", "set", "pair1", "up"},
};

Commands Concat(Commands first, const Commands& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

INSTANTIATE_TEST_SUITE_P(
    Namespaces, LocalAddresses,
    testing::Values(
        CInterfacesCase{"NothingUp", {}, {}},
        CInterfacesCase{"LoopbackOnly", kLoopbackUp, {"127.0.0.1"}},
        CInterfacesCase{
            "LoopbackBesideIdleInterfaces", Concat(kLoopbackUp, kIdleInterfaces), {"127.0.0.1"}},
        CInterfacesCase{"ConnectedInterfacesLeaveLoopbackOut",
                        Concat(Concat(kLoopbackUp, kConnectedInterfaces), kIdleInterfaces),
                        {"192.168.1.10", "192.168.1.11", "10.0.0.5", "169.254.3.4", "172.20.5.1",
                         "172.20.5.2"}}),
    [](const testing::TestParamInfo<CInterfacesCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
