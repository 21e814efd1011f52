#pragma once

#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <QSignalSpy>
#include <QWidget>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ConfigStore.h"
#include "DialogTemplate.h"
#include "GuiTestSupport.h"
#include "ModuleDirectory.h"
#include "ProbeServer.h"
#include "SavedServers.h"
#include "ServerListCtrl.h"
#include "TestEnvironment.h"
#include "TrevaskDlg.h"

// Every enable and disable of the controls that a search switches, in the order they happen: the
// control's id and whether it is now enabled.
class CEnableRecorder : public QObject {
 public:
  using Changes = std::vector<std::pair<int, bool>>;

  explicit CEnableRecorder(const CTREVASKDlg& dialog) {
    for (int id : {1000, 1012, 1013, 1003, 1008, 1009})
      dialog.GetDlgItem(id)->installEventFilter(this);
  }
  // The changes since the last call.
  Changes Take() { return std::exchange(m_changes, {}); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) {
      const auto* control = static_cast<const QWidget*>(watched);
      m_changes.emplace_back(control->property("id").toInt(), control->isEnabled());
    }
    return false;
  }

 private:
  Changes m_changes;
};

// What a search start and a search end switch, in this order.
inline const CEnableRecorder::Changes kDisabledForASearch = {
    {1000, false}, {1012, false}, {1013, false}, {1003, false}, {1008, false}, {1009, true}};
inline const CEnableRecorder::Changes kEnabledAfterASearch = {
    {1000, true}, {1012, true}, {1013, true}, {1003, true}, {1008, true}, {1009, false}};

// A window as the program opens it, with its settings in a directory of its own, message boxes
// recorded and a stand-in opener on PATH.
class DialogFixture : public testing::Test {
 protected:
  void SetUp() override {
    TREVASK_SKIP_UNLESS(InOwnNetworkNamespace(), "needs a network namespace of its own (root)");
    ASSERT_FALSE(m_directory.Path().empty());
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
    SaveServers(urls);
    DestroyConfigStore();
    CreateConfigStore();
  }

  std::string SettingsFile() const { return m_directory.File("conf.dat"); }

  // Opens the window and waits until every remembered server has been asked.
  CTREVASKDlg& Open() {
    CTREVASKDlg& dialog = OpenWhileRememberedServersAreProbed();
    if (m_probed->isEmpty()) {
      EXPECT_TRUE(m_probed->wait(static_cast<int>(HangGuard(std::chrono::seconds(60)).count())))
          << "remembered servers not probed";
    }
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

  // The control that keys go to.
  QWidget* Focus() const { return m_dialog->focusWidget(); }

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
