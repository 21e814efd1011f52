#include "TrevaskApp.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QEventLoop>

#include "ConfigStore.h"
#include "MessageBox.h"
#include "TrevaskDlg.h"

bool CTREVASKApp::InitInstance() {
  if (!CanCreateUdpSocket()) {
    ShowMessageBox(kSocketLayerFailed);
    return false;
  }
  // The flag asks for no more than socket start-up, which only Windows needs; libcurl sets up
  // TLS by itself when a redirect needs it. A failure would only show as failed probes.
  curl_global_init(CURL_GLOBAL_WIN32);
  CreateConfigStore();
  {
    CTREVASKDlg dialog;
    RunDialog(dialog);
    // Before anything the search threads use is released.
    dialog.ShutdownSearch();
    curl_global_cleanup();
    DestroyConfigStore();
  }
  return false;
}

bool CTREVASKApp::CanCreateUdpSocket() {
  const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  close(probe);
  return true;
}

void CTREVASKApp::RunDialog(CTREVASKDlg& dialog) {
  // Not exec(): a modal run would mark the window modal for the window manager. The loop ends
  // when the window does; the shutdown then goes on in the caller as before.
  QEventLoop loop;
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  dialog.show();
  if (dialog.isVisible()) loop.exec();
}
