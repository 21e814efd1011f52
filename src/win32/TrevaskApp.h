#pragma once

class CTREVASKDlg;

// The program's life from start-up to shutdown, on the main thread.
class CTREVASKApp {
 public:
  virtual ~CTREVASKApp() = default;

  // Starts the socket layer (version 1.1 exactly, else string 103 and the end), the common
  // controls, libcurl and the settings, runs the window until the user closes it, stops the
  // search, then releases libcurl, the settings and the window in that order. The settings file
  // is never written here. Always false.
  bool InitInstance();

 protected:
  // WSAStartup asking for 1.1; true only when exactly 1.1 is granted (the layer is then up).
  virtual bool StartSocketLayer();
  // Runs the window modally until it ends.
  virtual void RunDialog(CTREVASKDlg& dialog);
};
