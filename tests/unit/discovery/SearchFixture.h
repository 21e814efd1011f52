#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ConfigStore.h"
#include "FakeUiThread.h"
#include "ModuleDirectoryForTesting.h"
#include "NodeStatusResponders.h"
#include "ObservedWindowLogic.h"
#include "PrivateNetwork.h"
#include "ProbeServer.h"
#include "RecordingView.h"
#include "SavedServers.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

// What conf.dat holds before each search: a search that finds nothing must leave it alone.
inline const std::vector<std::string> kEarlierServers = {"http://127.0.0.99/tarvolo"};
// The machine's address as the window learns it: the search sweeps 127.0.0.0/24.
inline constexpr std::uint32_t kLocalAddress = 0x7F000001;  // 127.0.0.1

// A search on loopback as the window runs it: the window's rules on a recording view (m_view) and
// a fake UI thread that watches the real search socket on 4321, the settings in a directory of
// their own holding kEarlierServers, and node-status stand-ins to add hosts to. Needs a network
// namespace of its own.
class CSearchFixture : public testing::Test {
 protected:
  void SetUp() override {
    TREVASK_SKIP_UNLESS(InOwnNetworkNamespace(), "needs a network namespace of its own (root)");
    ASSERT_TRUE(m_directory.Created());
    SetModuleDirectoryForTesting(m_directory.Path() + "/");
    SaveServers(kEarlierServers);

    m_view.SteerWaitsOf(m_logic.Search());
    ASSERT_TRUE(m_logic.CreateSocket());
    m_ui.Watch(m_logic.Socket().Descriptor(), [this] { m_logic.Socket().OnReceive(); });
    // Before the settings are loaded, so that no remembered server is asked.
    m_ui.Run([this] { m_logic.OnInitDialog({kLocalAddress}); });
    CreateConfigStore();
    m_set = true;
  }

  void TearDown() override {
    if (!m_set) return;
    m_ui.Run([this] { m_logic.ShutdownSearch(); });
    m_ui.Watch(-1, nullptr);
    DestroyConfigStore();
    ResetModuleDirectoryForTesting();
  }

  CTempDirectory m_directory;
  bool m_set = false;
  CFakeUiThread m_ui;
  CRecordingView m_view{m_ui};
  CObservedWindowLogic m_logic{m_view};
  CNodeStatusResponders m_nbns;
};
