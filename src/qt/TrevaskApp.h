#pragma once

#include <memory>

#include "ProgramLife.h"

class CTREVASKDlg;

// The program's life on Qt (RunProgram gives its order). A QApplication must exist.
class CTREVASKApp : private IProgramShell {
 public:
  ~CTREVASKApp() override = default;

  // RunProgram with this program's socket check and window.
  void InitInstance();

 protected:
  // True when an IPv4 UDP socket can be created.
  virtual bool CanCreateUdpSocket();
  // Shows the window and runs the event loop until the window ends.
  virtual void RunDialog(CTREVASKDlg& dialog);

 private:
  bool StartSocketLayer() override { return CanCreateUdpSocket(); }
  void StopSocketLayer() override {}
  void ShowSocketLayerFailed() override;
  void StartControls() override {}
  std::unique_ptr<IMainWindow> CreateMainWindow() override;
  void RunMainWindow(IMainWindow& window) override;
};
