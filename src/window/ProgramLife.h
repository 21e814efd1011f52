#pragma once

#include <memory>

// What the program's life needs of its window.
class IMainWindow {
 public:
  virtual ~IMainWindow() = default;
  // Stops and joins every thread the window started; afterwards none of them runs. Idempotent.
  virtual void ShutdownSearch() = 0;
};

// What the program's life needs of the platform and its toolkit.
class IProgramShell {
 public:
  virtual ~IProgramShell() = default;
  // The socket layer, ready for the search's socket; false when it cannot be had.
  virtual bool StartSocketLayer() = 0;
  virtual void StopSocketLayer() = 0;
  // The message box that says the socket layer failed.
  virtual void ShowSocketLayerFailed() = 0;
  // Whatever the toolkit needs before a window can be made.
  virtual void StartControls() = 0;
  virtual std::unique_ptr<IMainWindow> CreateMainWindow() = 0;
  // Shows the window and returns when the user has ended it.
  virtual void RunMainWindow(IMainWindow& window) = 0;
};

// The program's whole life on the main thread: the socket layer (or the failure's message, and
// the end), the toolkit, libcurl and the settings, then the window until the user ends it; then
// its threads stopped and joined before libcurl, the settings and the window are released, in
// that order. The settings file is never written here.
void RunProgram(IProgramShell& shell);
