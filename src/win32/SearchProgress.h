#pragma once

#include <string>

#include "WindowsHeaders.h"

// The progress bar of a search: "正在查找... N/M" while the sweep runs, a busy (marquee) bar
// after it until the last probes end. The text is the bar's window text, drawn centred over it.
// Window's thread only.
class CSearchProgress {
 public:
  // Takes over the painting of bar (a progress bar control) to draw its text.
  void Attach(HWND bar);
  void Show(bool show);
  // swept of total addresses asked; busy once the sweep has ended or before it has counted.
  void Update(int swept, int total, bool sweepEnded);

 private:
  void SetBusy(bool busy);
  void SetText(const std::string& text);

  HWND m_hBar = nullptr;
  std::string m_text;
};
