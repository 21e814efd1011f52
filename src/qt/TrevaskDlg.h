#pragma once

#include <QDialog>
#include <QIcon>
#include <string>

#include "MainWindowLogic.h"
#include "ProgramLife.h"
#include "UiThreadCall.h"
#include "WindowView.h"

class CIpAddressCtrl;
class CServerListCtrl;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QSocketNotifier;
class QSpinBox;
class QTimer;

// The program's only window on Qt: draws what the window's rules (CMainWindowLogic) decide and
// forwards every event to them. OnInitDialog runs before the window is first shown.
class CTREVASKDlg : public QDialog, public IMainWindow, private IWindowView {
  Q_OBJECT

 public:
  explicit CTREVASKDlg(QWidget* parent = nullptr);
  ~CTREVASKDlg() override;

  // The control with that id (see DialogTemplate.h), or null.
  QWidget* GetDlgItem(int id) const;
  // Stops and joins every search thread and the remembered servers' probe; afterwards no thread
  // touches the window. Idempotent.
  void ShutdownSearch() override;
  CMainWindowLogic& Logic() { return m_logic; }

  void setVisible(bool visible) override;
  // Ends the window and stops the search with it.
  void done(int result) override;

  bool OnInitDialog();
  void OnStartSearch();
  void OnStopSearch();

 signals:
  // The remembered servers have all been probed, and every one that answered is listed (unless a
  // search cleared the list first).
  void RememberedServersProbed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  void CreateSearchProgress(const class CDialogUnits& units);
  void ConnectControls();

  // IWindowView
  void WatchSocket() override;
  bool RunOnUiThread(const std::function<void()>& call) override;
  void CancelUiThreadCalls() override;
  void InsertRow(int row, const std::string& address, const std::string& action) override;
  void DeleteAllRows() override;
  int FirstSelectedRow() override;
  void InsertLogLine(const std::string& line) override;
  void ClearLog() override;
  void ShowAddress(int id, std::uint32_t address) override;
  void SetWaitRange(int minimum, int maximum, int position) override;
  int WaitPosition() override;
  void EnableControl(int id, bool enable) override;
  int FocusedControl() override;
  void FocusControl(int id) override;
  void ShowProgress(const SSearchProgressView& progress) override;
  void CentreWindow() override;
  void ShowMessage(const std::string& text) override;
  void OpenUrl(const std::string& url) override;

  CUiThreadCall m_uiCalls{this};
  CMainWindowLogic m_logic{*this};
  QSocketNotifier* m_receiveNotifier = nullptr;
  QSpinBox* m_spinTimeout = nullptr;
  QLineEdit* m_editTimeout = nullptr;
  QListWidget* m_lstLog = nullptr;
  CIpAddressCtrl* m_ipEnd = nullptr;
  CServerListCtrl* m_lstServers = nullptr;
  CIpAddressCtrl* m_ipStart = nullptr;
  QProgressBar* m_progressSearch = nullptr;
  QTimer* m_progressTimer = nullptr;
  QIcon m_icon;
  bool m_bInitialised = false;
};
