#pragma once

#include <array>

// The main window's template: its size and every control in creation order, which is also the
// tab order. The Linux window is built from this table; the Windows window from its resource
// script, which its tests hold against this table.

// Control ids; code and tests find the controls by them.
inline constexpr int kIdStartSearch = 1000;
inline constexpr int kIdLog = 1001;
inline constexpr int kIdIpStart = 1003;
inline constexpr int kIdServerList = 1007;
inline constexpr int kIdIpEnd = 1008;
inline constexpr int kIdStopSearch = 1009;
inline constexpr int kIdHelp = 1010;
inline constexpr int kIdTimeoutEdit = 1012;
inline constexpr int kIdTimeoutSpin = 1013;
// The search's progress bar, shown only while a search runs.
inline constexpr int kIdSearchProgress = 1014;
inline constexpr int kIdStatic = -1;  // texts nobody looks up
// Not a control: the focus is on none of the window's controls.
inline constexpr int kIdNone = 0;

// The window's size in dialog units.
inline constexpr int kDialogWidthUnits = 410;
inline constexpr int kDialogHeightUnits = 238;

enum class EControlKind { PushButton, IpAddress, ServerList, LogList, Edit, UpDown, StaticText };

struct SControlTemplate {
  int id;
  EControlKind kind;
  const char* text;
  int x, y, width, height;  // dialog units
  bool shown;
  bool tabStop;
};

extern const std::array<SControlTemplate, 13> kMainDialogTemplate;

// The progress bar fills the free space between the help and the start buttons (dialog units).
inline constexpr int kSearchProgressX = 74;
inline constexpr int kSearchProgressY = 209;
inline constexpr int kSearchProgressWidth = 266;
inline constexpr int kSearchProgressHeight = 12;

// The next control after id, in tab order and round again, that is shown, a tab stop and not
// one of `skipped`; kIdNone when there is none.
int NextTabStop(int id, const int* skipped, int skippedCount);
