#pragma once

class CTREVASKDlg;

// Text shown when the process cannot create a UDP socket at all; the program then ends.
inline constexpr const char* kSocketLayerFailed = "Windows 通信端口初始化失败。";

// The program's life from start-up to shutdown, on the main thread. A QApplication must exist.
class CTREVASKApp {
 public:
  virtual ~CTREVASKApp() = default;

  // Checks the socket layer, sets up libcurl and the settings, runs the window until the user
  // closes it, stops the search, then releases libcurl, the settings and the window in that
  // order. The settings file is never written here. Always false.
  bool InitInstance();

 protected:
  // True when an IPv4 UDP socket can be created.
  virtual bool CanCreateUdpSocket();
  // Shows the window and runs the event loop until the window ends.
  virtual void RunDialog(CTREVASKDlg& dialog);
};
