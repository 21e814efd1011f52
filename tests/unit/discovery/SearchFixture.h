#pragma once

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ConfigStore.h"
#include "FakeUiThread.h"
#include "ModuleDirectory.h"
#include "NodeStatusResponders.h"
#include "PrivateNetwork.h"
#include "RecordingSearchWindow.h"
#include "SavedServers.h"
#include "Search.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "UdpSocket.h"

// What conf.dat holds before each search: a search that finds nothing must leave it alone.
inline const std::vector<std::string> kEarlierServers = {"http://127.0.0.99/tarvolo"};

// A search on loopback with nothing of a window around it: a recording window on a fake UI
// thread that watches the real search socket on 4321, a settings store of the test's own whose
// conf.dat holds kEarlierServers, node-status stand-ins to add hosts to, and waits the test
// steers per address. Needs a network namespace of its own.
class CSearchFixture : public testing::Test {
 protected:
  void SetUp() override {
    TREVASK_SKIP_UNLESS(InOwnNetworkNamespace(), "needs a network namespace of its own (root)");
    ASSERT_TRUE(m_directory.Created());
    SetModuleDirectoryForTesting(m_directory.Path() + "/");
    SaveServers(kEarlierServers);
    m_store.Load();

    m_search.SetWaitForTesting([this](const std::string& address) {
      std::lock_guard<std::mutex> lock(m_waitsLock);
      const auto wait = m_waits.find(address);
      return wait != m_waits.end() ? wait->second : m_defaultWait;
    });
    ASSERT_TRUE(m_udp.Create(kSearchLocalPort));
    m_ui.Watch(m_udp.Descriptor(), [this] { m_udp.OnReceive(); });
    m_set = true;
  }

  void TearDown() override {
    if (!m_set) return;
    m_ui.Run([this] { m_search.Shutdown(); });
    m_ui.Watch(-1, nullptr);
    ResetModuleDirectoryForTesting();
  }

  // Each round waits waits[the address that opens it], otherwise defaultWait.
  void SetWaits(int defaultWait, std::map<std::string, int> waits) {
    std::lock_guard<std::mutex> lock(m_waitsLock);
    m_defaultWait = defaultWait;
    m_waits = std::move(waits);
  }

  // 127.0.0.1 to .254 (or the /24s of prefixes), saved to the fixture's store.
  SSearchInput Input(const std::vector<std::string>& prefixes = {"127.0.0"}) {
    SSearchInput input;
    input.targets = CSweepTargets::ForPrefixes(prefixes);
    input.store = &m_store;
    return input;
  }
  void Start(SSearchInput input) {
    m_ui.Run([&] { m_search.OnStartSearch(std::move(input)); });
  }
  // Starts a search on the UI thread and waits until it has ended.
  void SearchOnce(SSearchInput input) {
    const int endedBefore = m_window.EndedCount();
    Start(std::move(input));
    ASSERT_TRUE(m_window.WaitForEnded(endedBefore + 1)) << "the search did not end";
  }
  void SearchOnce() { SearchOnce(Input()); }

  CTempDirectory m_directory;
  bool m_set = false;
  std::mutex m_waitsLock;  // the waits are read by the sweep thread
  int m_defaultWait = 20;
  std::map<std::string, int> m_waits;
  CFakeUiThread m_ui;
  CRecordingSearchWindow m_window{m_ui};
  CUDP m_udp;
  ConfigStore m_store;
  CSearch m_search{m_window, m_udp};
  CNodeStatusResponders m_nbns;
};
