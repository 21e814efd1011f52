#pragma once

#include <memory>

#include "ProgramLife.h"

class CTREVASKDlg;

// The program's life on Win32 (RunProgram gives its order), on the main thread.
class CTREVASKApp : private IProgramShell {
 public:
  ~CTREVASKApp() override = default;

  // RunProgram with this program's socket layer and window: without the socket layer at version
  // 1.1, string 103 and the end.
  void InitInstance();

 protected:
  // WSAStartup asking for 1.1; true only when exactly 1.1 is granted (the layer is then up).
  bool StartSocketLayer() override;
  // Runs the window modally until it ends.
  virtual void RunDialog(CTREVASKDlg& dialog);

 private:
  void StopSocketLayer() override;
  void ShowSocketLayerFailed() override;
  void StartControls() override;
  std::unique_ptr<IMainWindow> CreateMainWindow() override;
  void RunMainWindow(IMainWindow& window) override;
};
