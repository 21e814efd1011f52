#include "TrevaskApp.h"

#include "MessageBox.h"
#include "TrevaskDlg.h"
#include "WideText.h"
#include "WindowsHeaders.h"
#include "resource.h"

namespace {

constexpr WORD kSocketVersion = 0x0101;

std::string LoadResourceString(UINT id) {
  const wchar_t* text = nullptr;
  // A length of 0 asks for a pointer into the resource itself, which is not terminated.
  const int length =
      LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<wchar_t*>(&text), 0);
  if (length <= 0 || text == nullptr) return {};
  return ToUtf8(std::wstring_view(text, static_cast<std::size_t>(length)));
}

}  // namespace

void CTREVASKApp::InitInstance() {
  RunProgram(*this);
}

bool CTREVASKApp::StartSocketLayer() {
  WSADATA data{};
  if (WSAStartup(kSocketVersion, &data) != 0) return false;
  if (data.wVersion == kSocketVersion) return true;
  // WSAStartup can succeed with another version, and that success still has to be paired with a
  // WSACleanup.
  WSACleanup();
  return false;
}

void CTREVASKApp::StopSocketLayer() {
  WSACleanup();
}

void CTREVASKApp::ShowSocketLayerFailed() {
  ShowMessageBox(LoadResourceString(IDS_SOCKETS_INIT_FAILED));
}

void CTREVASKApp::StartControls() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_INTERNET_CLASSES | ICC_UPDOWN_CLASS |
                   ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);
}

std::unique_ptr<IMainWindow> CTREVASKApp::CreateMainWindow() {
  return std::make_unique<CTREVASKDlg>();
}

void CTREVASKApp::RunMainWindow(IMainWindow& window) {
  // The cast holds only for a window made by CreateMainWindow, which is a CTREVASKDlg.
  RunDialog(static_cast<CTREVASKDlg&>(window));
}

void CTREVASKApp::RunDialog(CTREVASKDlg& dialog) {
  dialog.DoModal();
}
