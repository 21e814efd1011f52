#include "TrevaskApp.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QEventLoop>

#include "MessageBox.h"
#include "TrevaskDlg.h"
#include "WindowTexts.h"

void CTREVASKApp::InitInstance() {
  RunProgram(*this);
}

bool CTREVASKApp::CanCreateUdpSocket() {
  const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  close(probe);
  return true;
}

void CTREVASKApp::ShowSocketLayerFailed() {
  ShowMessageBox(kSocketLayerFailed);
}

std::unique_ptr<IMainWindow> CTREVASKApp::CreateMainWindow() {
  return std::make_unique<CTREVASKDlg>();
}

void CTREVASKApp::RunMainWindow(IMainWindow& window) {
  RunDialog(static_cast<CTREVASKDlg&>(window));
}

void CTREVASKApp::RunDialog(CTREVASKDlg& dialog) {
  // Not exec(): a modal run would mark the window modal for the window manager. The loop ends
  // when the window does; the shutdown then goes on in the caller as before.
  QEventLoop loop;
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  dialog.show();
  if (dialog.isVisible()) loop.exec();
}
