// The probe workers of a search as the web servers see them: how many probe at once, what the
// shutdown does to the probes in flight, and a second start while the sweep runs. The
// servers hold each request at a gate instead of answering it, so the tests observe the workers
// without depending on when the workers start.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GatedWebServers.h"
#include "HangGuard.h"
#include "SearchFixture.h"

namespace {

using Strings = std::vector<std::string>;

// More hosts than workers, every one a server.
const Strings kHosts = {"127.0.0.20", "127.0.0.21", "127.0.0.22", "127.0.0.23",
                        "127.0.0.24", "127.0.0.25", "127.0.0.26"};

class SearchWorkersTest : public CSearchFixture {
 protected:
  // The hosts answer the sweep; the wait ends at their answer, and is short at every other address.
  void AnswerTheSweep(const Strings& hosts) {
    std::map<std::string, int> waits;
    for (const std::string& host : hosts) {
      ASSERT_TRUE(m_nbns.Add(host, CNodeStatusResponders::EAnswer::kNodeStatus)) << host;
      waits[host] = 10000;
    }
    ASSERT_TRUE(m_nbns.Start());
    SetWaits(1, waits);
  }
};

// Each request waits until five are waiting: the servers see exactly five probes at once, and
// the search then finds every server.
TEST_F(SearchWorkersTest, FiveWorkersProbeAtOnce) {
  CGatedWebServers servers(5);
  ASSERT_TRUE(servers.Start(kHosts));
  AnswerTheSweep(kHosts);
  SearchOnce();

  EXPECT_EQ(servers.MostHeldAtOnce(), 5);
  EXPECT_EQ(servers.Answered(), 7);
  Strings shown = m_window.Shown();
  std::sort(shown.begin(), shown.end());
  Strings expected;
  for (const std::string& host : kHosts) expected.push_back("http://" + host + "/tarvolo");
  EXPECT_EQ(shown, expected);
  ASSERT_EQ(m_window.Finished().size(), 1u);
  EXPECT_EQ(m_window.Finished().front().size(), kHosts.size());
}

// A shutdown while five probes wait for their answers aborts them, so every server sees its
// connection closed before it may answer, and no other host is probed.
TEST_F(SearchWorkersTest, ShutdownClosesTheProbesInFlightBeforeTheyAreAnswered) {
  CGatedWebServers servers(0);
  ASSERT_TRUE(servers.Start(kHosts));
  AnswerTheSweep(kHosts);
  // The gate opens when the window is cancelled, after the probes have been aborted: a probe that
  // is still connected then is answered.
  m_window.SetOnCancel([&servers] { servers.Open(); });
  Start(Input());
  ASSERT_TRUE(servers.WaitForHeld(5));

  m_ui.Run([this] { m_search.Shutdown(); });
  ASSERT_TRUE(servers.WaitForEnded(5));
  servers.Stop();
  EXPECT_EQ(servers.Gone(), 5);
  EXPECT_EQ(servers.Answered(), 0);
  EXPECT_EQ(servers.MostHeldAtOnce(), 5);
  EXPECT_EQ(m_window.EndedCount(), 0);
  EXPECT_TRUE(m_window.Finished().empty());
  EXPECT_EQ(SavedServers(), kEarlierServers);
}

// The start command while the sweep runs (the window keeps it disabled, but a search must not rely
// on that) changes nothing: the one sweep goes on to its end and completes.
TEST_F(SearchWorkersTest, SecondStartDuringTheSweepIsIgnored) {
  AnswerTheSweep({});
  // Shared with the UI thread, which may still run the second start when a failed test returns.
  auto secondStartReturned = std::make_shared<std::promise<void>>();
  std::future<void> returned = secondStartReturned->get_future();
  m_window.SetOnLogLine([this, secondStartReturned](const std::string& address) {
    if (address != "127.0.0.100") return;
    m_ui.Post([this, secondStartReturned] {
      m_search.OnStartSearch(Input());
      secondStartReturned->set_value();
    });
  });
  Start(Input());

  const bool ignored = returned.wait_for(kSearchTestBound) == std::future_status::ready;
  // A start that waits for the running search would wait for ever: release the search's calls.
  if (!ignored) m_window.CancelPendingCalls();
  ASSERT_TRUE(ignored) << "the second start waited for the running search";
  ASSERT_TRUE(m_window.WaitForEnded(1)) << "the search did not end";
  const Strings events = m_window.Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "started"), 1);
  EXPECT_EQ(events.back(), "ended");
  Strings sweep;
  for (int host = 1; host <= 254; ++host) sweep.push_back("127.0.0." + std::to_string(host));
  EXPECT_EQ(m_window.Swept(), sweep);
  EXPECT_EQ(m_window.Finished(), std::vector<Strings>{Strings{}});
}

}  // namespace
