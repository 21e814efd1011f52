// The search's sockets and probes over Winsock and the static libcurl of the Windows build.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <string>
#include <vector>

#include "HttpTestServer.h"
#include "LocalNetworks.h"
#include "ProbeServer.h"
#include "UdpSocket.h"

namespace {

// Shared by the socket tests, so each needs the port free again when the one before it ends. The
// peers use the next port, 4322.
constexpr unsigned short kSearchPort = 4321;

// Waits (bounded) until a datagram is pending on socket.
bool WaitReadable(NativeSocket socket) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(static_cast<SOCKET>(socket), &readable);
  timeval limit{5, 0};
  // Winsock ignores the first argument. A timeout gives 0 and an error a negative value, so only a
  // readable socket counts as success.
  return ::select(0, &readable, nullptr, nullptr, &limit) == 1;
}

TEST(UdpSocketTest, TheSearchPortIsNotShared) {
  CUDP first;
  CUDP second;
  ASSERT_TRUE(first.Create(kSearchPort));
  // The first socket is still open here and holds the port, so the second must fail and be left
  // closed.
  EXPECT_FALSE(second.Create(kSearchPort));
  EXPECT_FALSE(second.IsOpen());
}

TEST(UdpSocketTest, ReceivesWithoutWaitingAndReportsTheSender) {
  CUDP search;
  CUDP peer;
  ASSERT_TRUE(search.Create(kSearchPort));
  ASSERT_TRUE(peer.Create(kSearchPort + 1));
  char buffer[64];
  std::string sender = "unchanged";
  unsigned short port = 0;
  // Nothing has been sent yet: the call must return -1 at once instead of blocking, and leave the
  // sender as it was.
  EXPECT_EQ(search.ReceiveFrom(buffer, sizeof buffer, sender, port), -1);
  EXPECT_EQ(sender, "unchanged");

  ASSERT_EQ(peer.SendTo("node status", 11, kSearchPort, "127.0.0.1"), 11);
  // Receiving doesn't wait, so without this the datagram might not have arrived yet.
  ASSERT_TRUE(WaitReadable(search.Descriptor()));
  ASSERT_EQ(search.ReceiveFrom(buffer, sizeof buffer, sender, port), 11);
  EXPECT_EQ(std::string(buffer, 11), "node status");
  EXPECT_EQ(sender, "127.0.0.1");
  EXPECT_EQ(port, kSearchPort + 1);
}

// Winsock fails a receive whose buffer is too small and discards the rest of that datagram. With
// 100 bytes sent against a buffer of 10, the first call gives -1 and the second must deliver the 2
// bytes of "ok", not the remainder of the long one.
TEST(UdpSocketTest, ADatagramTooLongFailsAndTheNextOneStillArrives) {
  CUDP search;
  CUDP peer;
  ASSERT_TRUE(search.Create(kSearchPort));
  ASSERT_TRUE(peer.Create(kSearchPort + 1));
  const std::string longer(100, 'x');
  ASSERT_EQ(peer.SendTo(longer.data(), longer.size(), kSearchPort, "127.0.0.1"), 100);
  ASSERT_EQ(peer.SendTo("ok", 2, kSearchPort, "127.0.0.1"), 2);
  char buffer[10];
  std::string sender;
  unsigned short port = 0;
  ASSERT_TRUE(WaitReadable(search.Descriptor()));
  EXPECT_EQ(search.ReceiveFrom(buffer, sizeof buffer, sender, port), -1);
  ASSERT_TRUE(WaitReadable(search.Descriptor()));
  EXPECT_EQ(search.ReceiveFrom(buffer, sizeof buffer, sender, port), 2);
}

TEST(UdpSocketTest, AnAddressThatIsNoDottedQuadIsNotSentTo) {
  CUDP search;
  ASSERT_TRUE(search.Create(kSearchPort));
  // This name would normally resolve to loopback, so -1 shows that no lookup is attempted.
  EXPECT_EQ(search.SendTo("x", 1, 137, "localhost"), -1);
}

// The tests run in a network namespace with only loopback up.
TEST(LocalAddressesTest, OnlyLoopbackWhenNoAdapterIsConnected) {
  EXPECT_EQ(GetLocalIpv4Addresses(), std::vector<std::uint32_t>{0x7F000001});
}

TEST(ProbeServerTest, AnswersAreTheBodiesOfA200) {
  const std::string huge(kMaxProbeBodyBytes + 4096, 'v');
  CHttpTestServer server;
  server.ServeStatus("/tarvolo/version.txt", 200, "1.2.3");
  server.ServeStatus("/huge", 200, huge);
  server.ServeRedirect("/moved", 302, "/tarvolo/version.txt");
  ASSERT_TRUE(server.Start());
  struct SCase {
    const char* path;
    std::string expected;
  };
  const SCase cases[] = {{"/tarvolo/version.txt", "1.2.3"},
                         {"/missing", ""},
                         {"/moved", "1.2.3"},
                         {"/huge", huge.substr(0, kMaxProbeBodyBytes)}};
  for (const SCase& c : cases) {
    EXPECT_EQ(ProbeServer(server.Url(c.path), 2), c.expected) << c.path;
  }
}

TEST(ProbeServerTest, RedirectsOffHttpOrToANameAreNotFollowed) {
  CHttpTestServer server;
  server.ServeRedirect("/file", 302, "file:///C:/windows/win.ini");
  server.ServeRedirect("/name", 302, "http://localhost/");
  server.ServeRedirect("/ftp", 302, "ftp://127.0.0.1/");
  ASSERT_TRUE(server.Start());
  for (const char* path : {"/file", "/name", "/ftp"}) {
    EXPECT_EQ(ProbeServer(server.Url(path), 2), "") << path;
  }
  EXPECT_EQ(ProbeServer("http://localhost/", 2), "");
}

}  // namespace
