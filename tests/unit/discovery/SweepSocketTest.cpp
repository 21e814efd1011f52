// The pieces under the sweep: the request datagram, the search socket and the reply event.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ManualResetEvent.h"
#include "NbstatRequest.h"
#include "PrivateNetwork.h"
#include "Search.h"
#include "SearchWindow.h"
#include "TestEnvironment.h"
#include "UdpSocket.h"

namespace {

TEST(NbstatRequestTest, IsTheWildcardNodeStatusQueryByteForByte) {
  struct Field {
    std::size_t offset;
    // The zero bytes below need an explicit length, as a string made from a plain literal ends at
    // its first zero.
    std::string bytes;
  };
  const Field fields[] = {
      {0, std::string("\x00\x00", 2)},                  // transaction id
      {2, std::string("\x00\x10", 2)},                  // query, broadcast flag
      {4, std::string("\x00\x01", 2)},                  // one question
      {6, std::string("\x00\x00\x00\x00\x00\x00", 6)},  // no answer, authority, additional
      {12, "\x20"},                                     // label of 32
      {13, "CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},         // "*" and 15 zero bytes
      {45, std::string("\x00", 1)},                     // no scope
      {46, std::string("\x00\x21", 2)},                 // NBSTAT
      {48, std::string("\x00\x01", 2)},                 // IN
  };
  // This must stop the test on failure: the loop reads the array at fixed offsets up to 50 and
  // would run past the end of a shorter one.
  ASSERT_EQ(sizeof g_nbstatRequest, 50u);
  // The end of the last field checked. Each field has to start there, so the table can neither
  // skip a byte nor overlap: the name at 13 is 32 long and the next field starts at 45.
  std::size_t covered = 0;
  for (const Field& field : fields) {
    SCOPED_TRACE(field.offset);
    EXPECT_EQ(covered, field.offset);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_nbstatRequest) + field.offset,
                          field.bytes.size()),
              field.bytes);
    covered = field.offset + field.bytes.size();
  }
  EXPECT_EQ(covered, 50u);
}

// A plain socket on 127.0.0.2 that talks to the search socket.
class Peer {
 public:
  Peer() : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    // Port 0 lets the kernel choose a free port, which Port() reads back with getsockname.
    sockaddr_in local = Address("127.0.0.2", 0);
    m_bound = bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    // Bounds recv to 20 s, so that a datagram that never arrives gives an empty string in Receive
    // instead of a hang.
    const timeval bound{20, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  }
  ~Peer() { close(m_fd); }
  bool Bound() const { return m_bound; }
  unsigned short Port() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
  }
  void SendToSearch(const std::string& bytes) const {
    const sockaddr_in target = Address("127.0.0.1", kSearchLocalPort);
    sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&target),
           sizeof target);
  }
  std::string Receive() const {
    char buffer[2048];
    const ssize_t got = recv(m_fd, buffer, sizeof buffer, 0);
    return got < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(got));
  }

 private:
  static sockaddr_in Address(const char* text, unsigned short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, text, &address.sin_addr);
    return address;
  }
  int m_fd;
  bool m_bound = false;
};

class UdpSocketTest : public testing::Test {
 protected:
  void SetUp() override {
    // The search port is a fixed number, so in a shared namespace another program or a test
    // running alongside could already hold it, and Create would fail.
    TREVASK_SKIP_UNLESS(InOwnNetworkNamespace(), "needs a network namespace of its own (root)");
    ASSERT_TRUE(m_udp.Create(kSearchLocalPort));
    ASSERT_TRUE(m_peer.Bound());
  }
  // Waits (20 s at most) for a pending datagram, then takes it.
  int Receive(std::string& sender, unsigned short& port) {
    // The result of poll is not needed: after a timeout nothing is pending and ReceiveNow returns
    // -1.
    pollfd readable{m_udp.Descriptor(), POLLIN, 0};
    poll(&readable, 1, 20000);
    return ReceiveNow(sender, port);
  }
  int ReceiveNow(std::string& sender, unsigned short& port) {
    m_buffer.assign(kReceiveBufferSize, '\0');
    return m_udp.ReceiveFrom(m_buffer.data(), m_buffer.size(), sender, port);
  }

  CUDP m_udp;
  Peer m_peer;
  std::string m_buffer;
};

TEST_F(UdpSocketTest, SecondSocketOnThePortFailsToBind) {
  CUDP second;
  EXPECT_FALSE(second.Create(kSearchLocalPort));
  EXPECT_FALSE(second.IsOpen());
  // The address and port are well formed, so the -1 comes from the socket that did not open.
  EXPECT_EQ(second.SendTo(g_nbstatRequest, sizeof g_nbstatRequest, 137, "127.0.0.2"), -1);
}

TEST_F(UdpSocketTest, SendsTheBytesToTheAddressAndPort) {
  EXPECT_EQ(m_udp.SendTo(g_nbstatRequest, sizeof g_nbstatRequest, m_peer.Port(), "127.0.0.2"), 50);
  EXPECT_EQ(m_peer.Receive(),
            std::string(reinterpret_cast<const char*>(g_nbstatRequest), sizeof g_nbstatRequest));
  EXPECT_EQ(m_udp.SendTo("x", 1, 137, "127.0.0"), -1);
  EXPECT_EQ(m_udp.SendTo("x", 1, 137, ""), -1);
}

TEST_F(UdpSocketTest, ReceivesWholeDatagramsUpToTheBufferAndDropsLongerOnes) {
  struct Case {
    std::size_t length;
    int expected;
  };
  // 512 and 513 lie on either side of the longest datagram accepted. A datagram of no bytes is
  // still a datagram: it returns 0, with its sender filled in, and not -1.
  const Case cases[] = {{1, 1}, {512, 512}, {513, -1}, {1400, -1}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    m_peer.SendToSearch(std::string(c.length, 'q'));
    // Start values that the peer cannot have, so that a dropped datagram that still wrote its
    // sender or port would show.
    std::string sender = "unchanged";
    unsigned short port = 7;
    EXPECT_EQ(Receive(sender, port), c.expected);
    if (c.expected < 0) {
      EXPECT_EQ(sender, "unchanged");
      EXPECT_EQ(port, 7);
    } else {
      EXPECT_EQ(sender, "127.0.0.2");
      EXPECT_EQ(port, m_peer.Port());
    }
  }
  // The dropped datagrams are gone, and with nothing pending the receive fails at once.
  std::string sender;
  unsigned short port = 0;
  // ReceiveNow and not Receive, which would first sit out its 20 s with nothing to come.
  EXPECT_EQ(ReceiveNow(sender, port), -1);
  EXPECT_TRUE(sender.empty());
}

// A search that never starts: nothing of it is shown.
class CIdleSearchWindow : public ISearchWindow {
 public:
  bool RunOnWindowThread(const std::function<void()>&) override { return false; }
  void CancelPendingCalls() override {}
  void ShowSearchStarted() override {}
  void ShowNoLocalAddress() override {}
  void LogSweptAddress(const std::string&) override {}
  void LogSearchInterrupted() override {}
  void ReportSweepProgress(int, int) override {}
  void ReportSweepEnded() override {}
  bool ShowServerFound(const SFoundServer&) override { return false; }
  void ShowSearchFinished(const std::vector<std::string>&) override {}
  void ShowSearchFailed() override {}
  void ShowSearchEnded() override {}
};

// One notification reads every datagram waiting, a datagram too long for the buffer included,
// but no more than 256: a flood is drained in few notifications and cannot hold the thread.
TEST_F(UdpSocketTest, ANotificationReadsEveryDatagramWaitingUpTo256) {
  const int bytes = 1 << 20;  // room for the whole burst, so that the kernel drops none of it
  // SO_RCVBUFFORCE may exceed the system's limit on receive buffers, which SO_RCVBUF may not, but
  // it needs CAP_NET_ADMIN.
  ASSERT_EQ(setsockopt(m_udp.Descriptor(), SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes), 0);
  CIdleSearchWindow window;
  CSearch search(window, m_udp);
  // Datagram 10 is one byte too long, and its receive returns -1 just as an empty queue does. A
  // reader that stopped there would take 11, then 256 of the other 289, and leave 33 for the last
  // check to find.
  for (int datagram = 0; datagram < 300; ++datagram)
    m_peer.SendToSearch(datagram == 10 ? std::string(kReceiveBufferSize + 1, 'l') : "x");
  pollfd readable{m_udp.Descriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&readable, 1, 20000), 1);

  m_udp.OnReceive();
  EXPECT_TRUE(m_udp.HasPendingDatagram()) << "300 sent, 256 read";
  // Takes the other 300 - 256 = 44.
  m_udp.OnReceive();
  EXPECT_FALSE(m_udp.HasPendingDatagram());
}

TEST(ManualResetEventTest, StaysSignalledUntilResetAndReleasesAWaiter) {
  CManualResetEvent event;
  EXPECT_FALSE(event.Wait(0));
  EXPECT_FALSE(event.Wait(1));
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  // The wait before this one did not use up the signal; only Reset clears it.
  EXPECT_TRUE(event.Wait(10000));
  event.Reset();
  EXPECT_FALSE(event.Wait(0));

  bool released = false;
  // Set may run before this thread reaches Wait or after it blocks. Both orders must release it,
  // which holds because the event stays set.
  std::thread waiter([&] { released = event.Wait(20000); });
  event.Set();
  // The join also makes the thread's write to released visible here, so a plain bool is enough.
  waiter.join();
  EXPECT_TRUE(released);
}

}  // namespace
