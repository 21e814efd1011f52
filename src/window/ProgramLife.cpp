#include "ProgramLife.h"

#include <curl/curl.h>

#include <cstdio>

#include "ConfigStore.h"
#include "WindowTexts.h"

namespace {

// The window says nothing of the administrator's list: a machine without one is the usual case,
// and a broken one only leaves its servers out.
void ReportSettingsLoad(const SSettingsLoad& load) {
  if (load.user.state == SFileState::EState::kDone) return;
  std::fprintf(stderr, "%s\n", kSettingsParseError);
  std::fflush(stderr);
}

}  // namespace

void RunProgram(IProgramShell& shell) {
  if (!shell.StartSocketLayer()) {
    shell.ShowSocketLayerFailed();
    return;
  }
  shell.StartControls();
  // The flag asks for no more than the library's socket start-up; a failure would only show as
  // failed probes.
  curl_global_init(CURL_GLOBAL_WIN32);
  SSettingsLoad load;
  CreateConfigStore(&load);
  ReportSettingsLoad(load);
  {
    const std::unique_ptr<IMainWindow> window = shell.CreateMainWindow();
    shell.RunMainWindow(*window);
    // Before anything the search threads use is released.
    window->ShutdownSearch();
    curl_global_cleanup();
    DestroyConfigStore();
  }
  shell.StopSocketLayer();
}
