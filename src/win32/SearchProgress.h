#pragma once

#include <string>

#include "SearchProgressView.h"
#include "WindowsHeaders.h"

// The progress bar of a search, a progress bar control: a position, or busy as a marquee. The
// text is the bar's window text, drawn centred over it. Window's thread only.
class CSearchProgress {
 public:
  // Takes over the painting of bar (a progress bar control) to draw its text.
  void Attach(HWND bar);
  // Hidden, or shown as progress says.
  void Show(const SSearchProgressView& progress);

 private:
  void SetBusy(bool busy);
  void SetText(const std::string& text);

  HWND m_hBar = nullptr;
  std::string m_text;
};
