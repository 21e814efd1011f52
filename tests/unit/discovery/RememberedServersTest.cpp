// The background probe of the remembered servers, with a probe of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ConfigStore.h"
#include "HangGuard.h"
#include "RememberedServers.h"

namespace {

using Strings = std::vector<std::string>;

TEST(RememberedServersTest, OnlyPlainHttpEntriesAreProbed) {
  const struct {
    const char* entry;
    bool probed;
  } cases[] = {
      {"http://192.168.1.10/tarvolo", true},
      {"http://192.168.1.20:81/tarvolo", true},
      {"file:///dev/zero", false},
      {"/tmp/conf-fifo", false},
      {"192.168.1.10/tarvolo", false},
      {"ftp://192.168.1.10/", false},
      {"HTTP://192.168.1.10/tarvolo", false},
      {" http://192.168.1.10/tarvolo", false},
      {"https://192.168.1.10/tarvolo", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsHttpServerAddress(c.entry), c.probed) << c.entry;
}

// Records every probe and every answer; the first kRememberedProbeThreads probes wait for each
// other, so that the pool is seen at its full width.
class CProbeRecorder {
 public:
  std::string Probe(const std::string& url) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_probed.push_back(url);
    m_threads.insert(std::this_thread::get_id());
    // Counted after the insertion, so the first kRememberedProbeThreads calls stop here. A blocked
    // thread cannot take a second entry, so that many different threads have to arrive before any
    // goes on. The time limit turns a narrower pool into a failed check instead of a hang.
    if (m_probed.size() <= static_cast<std::size_t>(kRememberedProbeThreads)) {
      ++m_waiting;
      m_changed.notify_all();
      m_changed.wait_for(lock, HangGuard(std::chrono::seconds(60)),
                         [this] { return m_waiting >= kRememberedProbeThreads; });
    }
    // An address containing "live" gets a version text as its answer; the others get an empty
    // string, meaning no server.
    return url.find("live") != std::string::npos ? "1.0.0.1" : "";
  }
  void Live(std::size_t index, const std::string& url) {
    std::lock_guard<std::mutex> lock(m_mutex);
    EXPECT_FALSE(m_done) << "an answer after the end";
    m_live[index] = url;
  }
  void Done() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counted as well as flagged, so that a second end would be noticed.
    ++m_doneCount;
    m_done = true;
    m_changed.notify_all();
  }
  bool WaitForDone() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, HangGuard(std::chrono::seconds(60)), [this] { return m_done; });
  }

  // Public and read by the test without the lock, which is fine only once the probe object is
  // gone.
  std::mutex m_mutex;
  std::condition_variable m_changed;
  Strings m_probed;
  std::set<std::thread::id> m_threads;
  std::map<std::size_t, std::string> m_live;
  int m_waiting = 0;
  int m_doneCount = 0;
  bool m_done = false;
};

TEST(RememberedServersTest, FixedPoolProbesEveryHttpEntryOnceAndEndsOnce) {
  Strings urls;
  for (int i = 0; i < 300; ++i) urls.push_back("http://10.0.0.1/dead" + std::to_string(i));
  urls.insert(urls.begin() + 10, "file:///dev/zero");
  // The indexes reported refer to the whole list, unprobed entries included. The file entry goes
  // in at 10 and this one at 20, which makes 302 entries, so the one appended next has index 302.
  urls.insert(urls.begin() + 20, "http://10.0.0.2/live");
  urls.push_back("http://10.0.0.3/live");
  CProbeRecorder recorder;
  {
    // Lives in an inner scope so that it is destroyed before the recorder's members are read
    // below.
    CRememberedServerProbe probe([&](const std::string& url) { return recorder.Probe(url); });
    probe.Start(
        urls, [&](std::size_t index, const std::string& url) { recorder.Live(index, url); },
        [&] { recorder.Done(); });
    ASSERT_TRUE(recorder.WaitForDone());
  }
  // The threads probe in no fixed order, so the comparison ignores order, but a multiset still
  // shows an entry probed twice.
  std::multiset<std::string> probed(recorder.m_probed.begin(), recorder.m_probed.end());
  std::multiset<std::string> expected;
  for (const std::string& url : urls)
    if (url.starts_with("http://")) expected.insert(url);
  EXPECT_EQ(probed, expected);
  EXPECT_EQ(recorder.m_threads.size(), static_cast<std::size_t>(kRememberedProbeThreads));
  EXPECT_EQ(recorder.m_live, (std::map<std::size_t, std::string>{{20, "http://10.0.0.2/live"},
                                                                 {302, "http://10.0.0.3/live"}}));
  EXPECT_EQ(recorder.m_doneCount, 1);
}

TEST(RememberedServersTest, NothingToProbeEndsAtOnceOnTheCallingThread) {
  for (const Strings& urls : {Strings{}, Strings{"file:///dev/zero", "not a url"}}) {
    bool probed = false;
    int done = 0;
    CRememberedServerProbe probe([&](const std::string&) {
      probed = true;
      return std::string("answer");
    });
    probe.Start(urls, nullptr, [&] { ++done; });
    // Checked straight after Start with neither wait nor lock, so the end must have been reported
    // before Start returned.
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(probe.IsRunning());
    EXPECT_FALSE(probed);
  }
}

TEST(RememberedServersTest, StopTakesNoFurtherEntry) {
  std::mutex mutex;
  std::condition_variable changed;
  int inside = 0;
  bool release = false;
  int probes = 0;
  Strings urls(200, "http://10.0.0.1/dead");
  CRememberedServerProbe probe([&](const std::string&) {
    std::unique_lock<std::mutex> lock(mutex);
    ++probes;
    ++inside;
    changed.notify_all();
    changed.wait_for(lock, HangGuard(std::chrono::seconds(60)), [&] { return release; });
    return std::string();
  });
  probe.Start(urls, nullptr, nullptr);
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Waits until every pool thread is held inside a probe, so that no entry is about to be taken
    // when Stop is called.
    ASSERT_TRUE(changed.wait_for(lock, HangGuard(std::chrono::seconds(60)),
                                 [&] { return inside == kRememberedProbeThreads; }));
  }
  // Must come before the release: a thread let go earlier could take another of the 200 entries.
  probe.Stop();
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
    changed.notify_all();
  }
  // Only possible after the release, since the threads are waiting inside the callback. Afterwards
  // probes can be read without the lock, and it must still equal the width of the pool.
  probe.Join();
  EXPECT_EQ(probes, kRememberedProbeThreads);
  EXPECT_FALSE(probe.IsRunning());
}

}  // namespace
