#pragma once

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>
#include <string>
#include <vector>

#include "ConfigStore.h"
#include "DialogTemplate.h"
#include "GuiTestSupport.h"
#include "ModuleDirectoryForTesting.h"
#include "ProbeServer.h"
#include "ServerListCtrl.h"
#include "TestEnvironment.h"
#include "TrevaskDlg.h"

// A window as the program opens it, with its settings in a directory of its own, message boxes
// recorded and a stand-in opener on PATH.
class DialogFixture : public testing::Test {
 protected:
  void SetUp() override {
    TREVASK_SKIP_UNLESS(InOwnNetworkNamespace(), "needs a network namespace of its own (root)");
    ASSERT_FALSE(m_directory.Path().empty());
    SetAbortProbes(false);  // an earlier window's shutdown threw the switch
    SetModuleDirectoryForTesting(m_directory.Path() + "/");
    CreateConfigStore();
    m_set = true;
  }

  void TearDown() override {
    if (!m_set) return;
    m_probed.reset();
    m_dialog.reset();
    DestroyConfigStore();
    ResetModuleDirectoryForTesting();
  }

  // Stores urls as the remembered servers, the way a finished search does, and loads them back.
  void RememberServers(const std::vector<std::string>& urls) {
    GetConfigStore()->m_serverUrls = urls;
    GetConfigStore()->Save();
    DestroyConfigStore();
    CreateConfigStore();
  }

  std::string SettingsFile() const { return m_directory.File("conf.dat"); }

  // Opens the window and waits until every remembered server has been asked.
  CTREVASKDlg& Open() {
    CTREVASKDlg& dialog = OpenWhileRememberedServersAreProbed();
    if (m_probed->isEmpty()) EXPECT_TRUE(m_probed->wait(20000)) << "remembered servers not probed";
    return dialog;
  }

  // Opens the window and returns at once; m_probed records the end of the remembered servers'
  // probe.
  CTREVASKDlg& OpenWhileRememberedServersAreProbed() {
    m_probed.reset();
    m_dialog.reset();  // one window at a time: each binds the search port
    m_dialog = std::make_unique<CTREVASKDlg>();
    m_probed = std::make_unique<QSignalSpy>(m_dialog.get(), &CTREVASKDlg::RememberedServersProbed);
    // Shown as far as the widgets know, but never painted: the painting would only run Qt's
    // image threads, which the thread sanitizer cannot follow. The real display is the
    // end-to-end test's.
    m_dialog->setAttribute(Qt::WA_DontShowOnScreen);
    m_dialog->show();
    return *m_dialog;
  }

  CServerListCtrl& List() const {
    return *qobject_cast<CServerListCtrl*>(m_dialog->GetDlgItem(kIdServerList));
  }

  // Column 0 of every row, top first.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < List().rowCount(); ++row) rows.push_back(List().RowText(row));
    return rows;
  }
  std::string ActionText(int row) const {
    const QTableWidgetItem* cell = List().item(row, 1);
    return cell != nullptr ? cell->text().toStdString() : std::string();
  }

  CTempDirectory m_directory;
  CMessageRecorder m_messages;
  CStandInOpener m_opener;
  std::unique_ptr<CTREVASKDlg> m_dialog;
  std::unique_ptr<QSignalSpy> m_probed;
  bool m_set = false;
};
