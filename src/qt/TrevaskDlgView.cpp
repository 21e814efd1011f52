// The window as its rules see it: each call draws what they decided, or reads what the user did.
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

#include "IpAddressCtrl.h"
#include "MessageBox.h"
#include "SearchProgressView.h"
#include "ServerListCtrl.h"
#include "ShellOpen.h"
#include "TemplateControls.h"
#include "TrevaskDlg.h"

bool CTREVASKDlg::RunOnUiThread(const std::function<void()>& call) {
  // Blocks a calling search thread until the call has run; false means it was cancelled and did
  // not run.
  return m_uiCalls.Run(call);
}

void CTREVASKDlg::CancelUiThreadCalls() {
  m_uiCalls.Cancel();
}

void CTREVASKDlg::InsertRow(int row, const std::string& address, const std::string& action) {
  const int inserted = m_lstServers->InsertRowAt(row, address);
  // Uses the index actually taken, since InsertRowAt clamps: row 9 in a list of two lands at 2. An
  // empty action leaves the second cell without an item.
  if (!action.empty()) m_lstServers->SetColumnText(inserted, 1, action);
}

void CTREVASKDlg::DeleteAllRows() {
  m_lstServers->DeleteAllRows();
}

int CTREVASKDlg::FirstSelectedRow() {
  return m_lstServers->FirstSelectedRow();
}

void CTREVASKDlg::InsertLogLine(const std::string& line) {
  // Index 0 puts the newest line on top.
  m_lstLog->insertItem(0, QString::fromStdString(line));
}

void CTREVASKDlg::ClearLog() {
  m_lstLog->clear();
}

void CTREVASKDlg::ShowAddress(int id, std::uint32_t address) {
  // An id that is unknown or belongs to another kind of control is ignored.
  if (auto* control = qobject_cast<CIpAddressCtrl*>(GetDlgItem(id))) control->SetAddress(address);
}

void CTREVASKDlg::SetWaitRange(int minimum, int maximum, int position) {
  // The range must come first, because setValue clamps to the current one: under a spin box's
  // default 0 to 99, a position of 500 would become 99.
  m_spinTimeout->setRange(minimum, maximum);
  m_spinTimeout->setValue(position);
  // valueChanged is not emitted when the value stays the same, so the edit could remain blank
  // without this direct write. Reading the value back shows the clamped position.
  m_editTimeout->setText(QString::number(m_spinTimeout->value()));
}

int CTREVASKDlg::WaitPosition() {
  return m_spinTimeout->value();
}

void CTREVASKDlg::EnableControl(int id, bool enable) {
  if (QWidget* control = GetDlgItem(id)) control->setEnabled(enable);
}

int CTREVASKDlg::FocusedControl() {
  // The focus may sit on an inner widget, which ControlIdOf maps to its control.
  return ControlIdOf(focusWidget(), this);
}

void CTREVASKDlg::FocusControl(int id) {
  if (QWidget* control = GetDlgItem(id)) control->setFocus();
}

void CTREVASKDlg::ShowProgress(const SSearchProgressView& progress) {
  if (!progress.visible) {
    m_progressTimer->stop();
    m_progressSearch->hide();
    return;
  }
  // A range of 0 to 0 switches the bar to its busy animation, which has no value to set.
  m_progressSearch->setRange(0, progress.busy ? 0 : progress.maximum);
  if (!progress.busy) m_progressSearch->setValue(progress.value);
  m_progressSearch->setFormat(QString::fromStdString(progress.text));
  m_progressSearch->show();
  // Starting an active timer again would restart its interval, so frequent updates could keep
  // postponing the tick.
  if (!m_progressTimer->isActive()) m_progressTimer->start();
}

void CTREVASKDlg::CentreWindow() {
  const QScreen* screen =
      this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = frameGeometry();
  // Centres the window including its frame within the area that panels leave free; move() also
  // positions the frame's corner.
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

void CTREVASKDlg::ShowMessage(const std::string& text) {
  ShowMessageBox(text, this);
}

void CTREVASKDlg::OpenUrl(const std::string& url) {
  ShellOpen(url);
}
