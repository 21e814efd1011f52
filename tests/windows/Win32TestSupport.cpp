/*
 * Lets a test drive the real dialog on its own thread. The fixture installs the settings and opens
 * the dialog, then the test alternates between posting input, pumping messages until a condition
 * holds, and reading the controls back as UTF-8. Message boxes and shell opens go to process-wide
 * handlers that point into the recorder, so the recorder has to outlive the dialog; the fixture's
 * member order sees to that.
 */
#include "Win32TestSupport.h"

#include "ConfigStore.h"
#include "HangGuard.h"
#include "MessageBox.h"
#include "ProbeServer.h"
#include "ServerListView.h"
#include "ShellOpen.h"
#include "WideText.h"

// The queue is drained before done() is asked, so done() sees the effect of every message handled
// so far and runs at least once even with a timeout of 0. A change that comes without a message is
// noticed only at the next message or at the deadline.
bool PumpUntil(HWND dialog, const std::function<bool()>& done, unsigned timeoutMs) {
  const ULONGLONG deadline =
      GetTickCount64() + HangGuard(std::chrono::milliseconds(timeoutMs)).count();
  for (;;) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // Checked for each message, because an earlier one may have destroyed the dialog.
      if (dialog != nullptr && IsWindow(dialog) && IsDialogMessageW(dialog, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
  }
}

unsigned TestScreenDpi() {
  wchar_t value[16] = {};
  const DWORD length = GetEnvironmentVariableW(L"TREVASK_TEST_DPI", value, 16);
  // The length is 0 when the variable is unset, and 16 or more when the value and its terminator
  // don't fit; both fall back to 96.
  return length > 0 && length < 16 ? static_cast<unsigned>(_wtoi(value)) : USER_DEFAULT_SCREEN_DPI;
}

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  // The length asked for beforehand may be larger than the real one, so the copied count decides
  // the final size and drops the terminator.
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied));
  return ToUtf8(text);
}

std::string IpAddressText(HWND control) {
  DWORD address = 0;
  SendMessageW(control, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
  return std::to_string(FIRST_IPADDRESS(address)) + "." +
         std::to_string(SECOND_IPADDRESS(address)) + "." +
         std::to_string(THIRD_IPADDRESS(address)) + "." + std::to_string(FOURTH_IPADDRESS(address));
}

std::vector<std::string> ServerRows(HWND dialog, int column) {
  const HWND list = GetDlgItem(dialog, IDC_SERVER_LIST);
  std::vector<std::string> rows;
  for (int row = 0; row < ServerListView::RowCount(list); ++row) {
    rows.push_back(ServerListView::ColumnText(list, row, column));
  }
  return rows;
}

CRecordedShell::CRecordedShell() {
  // The handlers capture this, which is why the class can't be copied and the destructor must
  // clear them.
  SetMessageBoxHandlerForTesting([this](const std::string& caption, const std::string& text) {
    messages.push_back({caption, text});
  });
  SetShellOpenHandlerForTesting([this](const std::string& text) { opened.push_back(text); });
}

CRecordedShell::~CRecordedShell() {
  SetMessageBoxHandlerForTesting(nullptr);
  SetShellOpenHandlerForTesting(nullptr);
}

CWindowFixture::CWindowFixture(std::vector<std::string> remembered, ServerProbe probe) {
  g_pConfig = new ConfigStore;
  g_pConfig->m_serverUrls = std::move(remembered);
  m_dialog = std::make_unique<CTREVASKDlg>(std::move(probe));
  m_dialog->Create();
}

CWindowFixture::~CWindowFixture() {
  // The dialog goes first, so the settings still exist while it closes.
  m_dialog.reset();
  DestroyConfigStore();
}

void CWindowFixture::PressKey(WPARAM key) {
  const HWND focus = GetFocus();
  PostMessageW(focus != nullptr ? focus : Window(), WM_KEYDOWN, key, 1);
  // Repeat count 1, with the two top bits marking a key that was down and is now released.
  PostMessageW(focus != nullptr ? focus : Window(), WM_KEYUP, key, 0xC0000001);
  // The keys go through the dialog's key handling, as typed ones do; nothing else runs, so a
  // search thread calling onto the window waits until the test pumps.
  MSG message{};
  // The WM_CHAR that TranslateMessage posts lies in this range too, so the same loop handles it.
  while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    if (IsWindow(Window()) && IsDialogMessageW(Window(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}
