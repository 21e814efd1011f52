#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "RememberedRowOrder.h"
#include "RememberedServers.h"
#include "Search.h"
#include "SearchWindow.h"
#include "SweepProgress.h"
#include "UdpSocket.h"
#include "UiThreadCall.h"

class CIpAddressCtrl;
class CServerListCtrl;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSocketNotifier;
class QSpinBox;
class QTimer;

// The program's only window: lists the servers, runs the search and opens a chosen server.
// OnInitDialog runs before the window is first shown. Search threads reach the controls only
// through the ISearchWindow calls, each run on the UI thread while the calling thread waits.
class CTREVASKDlg : public QDialog, public ISearchWindow {
  Q_OBJECT

 public:
  explicit CTREVASKDlg(QWidget* parent = nullptr);
  ~CTREVASKDlg() override;

  // The control with that id (see DialogTemplate.h), or null.
  QWidget* GetDlgItem(int id) const;
  // Stops and joins every search thread and the remembered servers' probe; afterwards no thread
  // touches the window. Idempotent.
  void ShutdownSearch();

  void setVisible(bool visible) override;
  // Ends the window and stops the search with it.
  void done(int result) override;

  bool OnInitDialog();
  // Lists a server that a probe found; always 1.
  int OnServerFound(const std::string& url);
  void OnStartSearch();
  void OnStopSearch();
  void OnDblclkServerList();
  void OnHelpPage();
  void OnFieldChangedIpStart();

  // ISearchWindow
  void LogLine(const std::string& line) override;
  void ClearLog() override;
  void SetStartAddress(std::uint32_t address) override;
  int GetWaitMilliseconds() override;
  void SetSearchControlsIdle(bool idle) override;
  int GetServerRowCount() override;
  std::string GetServerRowText(int row) override;
  void DeleteAllServerRows() override;
  void InsertServerRow(const std::string& text) override;
  void ReportSweepProgress(int swept, int total) override;
  void ReportSweepEnded() override;
  void ReportServerFound(const std::string& url) override;
  void OpenUrl(const std::string& url) override;
  void ShowMessage(const std::string& text) override;
  void CancelPendingCalls() override;

 signals:
  // The remembered servers have all been probed, and every one that answered is listed (unless a
  // search cleared the list first).
  void RememberedServersProbed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  void CreateSearchProgress(const class CDialogUnits& units);
  // Shown from the start of a search until the controls come back.
  void ShowSearchProgress(bool show);
  // Timer tick while a search runs: the sweep's count, then a busy bar for the last probes.
  void UpdateSearchProgress();
  void ConnectControls();
  void CreateSocket();
  void SetUpServerList();
  void StartRememberedServerProbe();
  // A remembered server answered: listed where its place in conf.dat puts it, the last stored on
  // top, unless a search has cleared the list since.
  void InsertRememberedServer(std::size_t index, const std::string& url);
  void EnableControl(int id, bool enable);

  CUDP m_udp;
  CUiThreadCall m_uiCalls{this};
  CSearch m_search{*this, m_udp};
  CRememberedServerProbe m_rememberedProbe;
  // Where the remembered servers that answer are listed (UI thread only).
  CRememberedRowOrder m_rememberedRows;
  QSocketNotifier* m_receiveNotifier = nullptr;
  QSpinBox* m_spinTimeout = nullptr;
  QLineEdit* m_editTimeout = nullptr;
  QListWidget* m_lstLog = nullptr;
  CIpAddressCtrl* m_ipEnd = nullptr;
  CServerListCtrl* m_lstServers = nullptr;
  CIpAddressCtrl* m_ipStart = nullptr;
  QProgressBar* m_progressSearch = nullptr;
  QTimer* m_progressTimer = nullptr;
  // Written by the sweep thread without waiting, read by the timer on the UI thread.
  CSweepProgress m_sweepProgress;
  QIcon m_hIcon;
  bool m_bInitialised = false;
  // Where the focus was before the search controls were disabled, and where Qt then put it.
  QPointer<QWidget> m_focusBeforeSearch;
  QPointer<QWidget> m_focusDuringSearch;
};
