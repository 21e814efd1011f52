/*
 * Shows a modal box with an OK button unless HandMessageToTests takes the message first.
 */
#include "MessageBox.h"

#include "WideText.h"

void ShowMessageBox(const std::string& text, HWND owner) {
  const std::string caption = MessageBoxCaption();
  if (HandMessageToTests(caption, text)) return;
  MessageBoxW(owner, ToWide(text).c_str(), ToWide(caption).c_str(), MB_OK);
}
