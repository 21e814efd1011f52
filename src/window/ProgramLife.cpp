#include "ProgramLife.h"

#include <curl/curl.h>

#include "ConfigStore.h"

bool RunProgram(IProgramShell& shell) {
  if (!shell.StartSocketLayer()) {
    shell.ShowSocketLayerFailed();
    return false;
  }
  shell.StartControls();
  // The flag asks for no more than the library's socket start-up; a failure would only show as
  // failed probes.
  curl_global_init(CURL_GLOBAL_WIN32);
  CreateConfigStore();
  {
    const std::unique_ptr<IMainWindow> window = shell.CreateMainWindow();
    shell.RunMainWindow(*window);
    // Before anything the search threads use is released.
    window->ShutdownSearch();
    curl_global_cleanup();
    DestroyConfigStore();
  }
  shell.StopSocketLayer();
  return false;
}
