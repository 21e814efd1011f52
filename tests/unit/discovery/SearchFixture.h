#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigStore.h"
#include "FakeUiThread.h"
#include "ModuleDirectoryForTesting.h"
#include "NodeStatusResponders.h"
#include "PrivateNetwork.h"
#include "ProbeServer.h"
#include "RecordingWindow.h"
#include "SavedServers.h"
#include "Search.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "UdpSocket.h"

// What conf.dat holds before each search: a search that finds nothing must leave it alone.
inline const std::vector<std::string> kEarlierServers = {"http://127.0.0.99/tarvolo"};

// A search on loopback as the window runs it: the real socket on 4321 watched by a fake UI thread,
// a recording window (Window), the settings in a directory of their own holding kEarlierServers,
// and node-status stand-ins to add hosts to. Needs a network namespace of its own.
template <class Window = CRecordingWindow>
class CSearchFixture : public testing::Test {
 protected:
  void SetUp() override {
    TREVASK_SKIP_UNLESS(InOwnNetworkNamespace(), "needs a network namespace of its own (root)");
    SetAbortProbes(false);
    ASSERT_TRUE(m_directory.Created());
    SetModuleDirectoryForTesting(m_directory.Path() + "/");
    SaveServers(kEarlierServers);
    CreateConfigStore();

    ASSERT_TRUE(m_udp.Create(kSearchLocalPort));
    m_ui.Watch(m_udp.Descriptor(), [this] { m_udp.OnReceive(); });
    m_ui.Run([this] { m_search.SetPrefixes({"127.0.0"}); });
    m_set = true;
  }

  void TearDown() override {
    if (!m_set) return;
    m_ui.Run([this] { m_search.Shutdown(); });
    m_ui.Watch(-1, nullptr);
    DestroyConfigStore();
    ResetModuleDirectoryForTesting();
  }

  CTempDirectory m_directory;
  bool m_set = false;
  CFakeUiThread m_ui;
  Window m_window{m_ui};
  CUDP m_udp;
  CSearch m_search{m_window, m_udp};
  CNodeStatusResponders m_nbns;
};
