// The window as the search sees it: every call runs on the UI thread through m_uiCalls.
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

#include "DialogTemplate.h"
#include "IpAddressCtrl.h"
#include "MessageBox.h"
#include "ServerListCtrl.h"
#include "ShellOpen.h"
#include "TrevaskDlg.h"

namespace {
// In the order the search controls are switched, the stop button last.
constexpr int kSearchControls[] = {kIdStartSearch, kIdTimeoutEdit, kIdTimeoutSpin, kIdIpStart,
                                   kIdIpEnd};
}  // namespace

void CTREVASKDlg::LogLine(const std::string& line) {
  m_uiCalls.Run([&] { m_lstLog->insertItem(0, QString::fromStdString(line)); });
}

void CTREVASKDlg::ClearLog() {
  m_uiCalls.Run([&] { m_lstLog->clear(); });
}

void CTREVASKDlg::SetStartAddress(std::uint32_t address) {
  m_uiCalls.Run([&] { m_ipStart->SetAddress(address); });
}

int CTREVASKDlg::GetWaitMilliseconds() {
  int milliseconds = 0;
  m_uiCalls.Run([&] { milliseconds = m_spinTimeout->value(); });
  return milliseconds;
}

void CTREVASKDlg::SetSearchControlsIdle(bool idle) {
  m_uiCalls.Run([&] {
    QWidget* focusBefore = focusWidget();
    for (int id : kSearchControls) EnableControl(id, idle);
    EnableControl(kIdStopSearch, !idle);
    // Qt moves the focus off a control as it is disabled, to the server list when it leaves
    // "开始查找"; there Enter would end the window. The control gets the focus back with the
    // others, unless the user has put it elsewhere meanwhile.
    if (!idle) {
      m_focusBeforeSearch = focusBefore;
      m_focusDuringSearch = focusWidget();
    } else if (m_focusBeforeSearch && focusWidget() == m_focusDuringSearch) {
      m_focusBeforeSearch->setFocus();
    }
    ShowSearchProgress(!idle);
  });
}

void CTREVASKDlg::ReportSweepProgress(int swept, int total) {
  m_sweepProgress.Report(swept, total);
}

void CTREVASKDlg::ReportSweepEnded() {
  m_sweepProgress.ReportEnded();
}

int CTREVASKDlg::GetServerRowCount() {
  int count = 0;
  m_uiCalls.Run([&] { count = m_lstServers->rowCount(); });
  return count;
}

std::string CTREVASKDlg::GetServerRowText(int row) {
  std::string text;
  m_uiCalls.Run([&] { text = m_lstServers->RowText(row); });
  return text;
}

void CTREVASKDlg::DeleteAllServerRows() {
  m_uiCalls.Run([&] {
    // From now on the list is the search's: a remembered server answering late stays out of it.
    m_rememberedRows.Close();
    m_lstServers->DeleteAllRows();
  });
}

void CTREVASKDlg::InsertServerRow(const std::string& text) {
  m_uiCalls.Run([&] { m_lstServers->InsertRowOnTop(text); });
}

void CTREVASKDlg::ReportServerFound(const std::string& url) {
  m_uiCalls.Run([&] { OnServerFound(url); });
}

void CTREVASKDlg::OpenUrl(const std::string& url) {
  m_uiCalls.Run([&] { ShellOpen(url); });
}

void CTREVASKDlg::ShowMessage(const std::string& text) {
  m_uiCalls.Run([&] { ShowMessageBox(text, this); });
}

void CTREVASKDlg::CancelPendingCalls() {
  m_uiCalls.Cancel();
}
