/*
 * Drives a progress bar in two modes, counted position and marquee, with a caption drawn over it.
 * Attach must come first: it stores the handle and subclasses the bar. Show then sets mode,
 * position and text before making the bar visible. The caption is kept as the bar's window text,
 * which the subclass reads back when painting.
 */
#include "SearchProgress.h"

#include "WideText.h"

namespace {

constexpr UINT_PTR kTextSubclassId = 1;
// The marquee's step, in milliseconds.
constexpr UINT kMarqueeMilliseconds = 30;

void DrawCentredText(HWND bar) {
  const int length = GetWindowTextLengthW(bar);
  if (length <= 0) return;
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(bar, text.data(), length + 1);
  RECT client{};
  GetClientRect(bar, &client);
  HDC dc = GetDC(bar);
  // The font belongs to the parent, so it is only selected and never deleted here; null leaves the
  // DC's default font.
  const auto font = reinterpret_cast<HFONT>(SendMessageW(GetParent(bar), WM_GETFONT, 0, 0));
  const HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), length, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  ReleaseDC(bar, dc);
}

// The control paints no text of its own: the text goes over whatever it has painted.
LRESULT CALLBACK TextOverBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR) {
  switch (message) {
    case WM_PAINT: {
      const LRESULT result = DefSubclassProc(bar, message, wParam, lParam);
      // A nonzero wParam is a device context supplied by the sender; DrawCentredText paints to the
      // window's own, so the text is skipped then.
      if (wParam == 0) DrawCentredText(bar);
      return result;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(bar, TextOverBarProc, kTextSubclassId);
      break;
    default:
      break;
  }
  return DefSubclassProc(bar, message, wParam, lParam);
}

}  // namespace

void CSearchProgress::Attach(HWND bar) {
  m_hBar = bar;
  SetWindowSubclass(bar, TextOverBarProc, kTextSubclassId, 0);
}

void CSearchProgress::Show(const SSearchProgressView& progress) {
  if (!progress.visible) {
    // Ends the marquee first, so that no animation keeps running on a hidden bar.
    SetBusy(false);
    ShowWindow(m_hBar, SW_HIDE);
    return;
  }
  SetBusy(progress.busy);
  if (!progress.busy) {
    SendMessageW(m_hBar, PBM_SETRANGE32, 0, progress.maximum);
    SendMessageW(m_hBar, PBM_SETPOS, static_cast<WPARAM>(progress.value), 0);
  }
  SetText(progress.text);
  ShowWindow(m_hBar, SW_SHOW);
}

void CSearchProgress::SetBusy(bool busy) {
  const LONG_PTR style = GetWindowLongPtrW(m_hBar, GWL_STYLE);
  // Past this check the style differs from the wanted mode, so the XOR below always flips it the
  // right way, and repeated busy updates do not restart the marquee.
  if (((style & PBS_MARQUEE) != 0) == busy) return;
  // A marquee bar shows no position: the style goes with the mode.
  SetWindowLongPtrW(m_hBar, GWL_STYLE, style ^ PBS_MARQUEE);
  SendMessageW(m_hBar, PBM_SETMARQUEE, busy ? TRUE : FALSE, busy ? kMarqueeMilliseconds : 0);
}

void CSearchProgress::SetText(const std::string& text) {
  // Unchanged text is not set again: every set repaints the bar.
  if (text == m_text) return;
  m_text = text;
  SetWindowTextW(m_hBar, ToWide(text).c_str());
  InvalidateRect(m_hBar, nullptr, TRUE);
}
