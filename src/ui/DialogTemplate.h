#pragma once

#include <array>

class CDialogUnits;
class QFont;
class QWidget;

// Control ids of the main window; code and tests find the controls by them.
inline constexpr int kIdStartSearch = 1000;
inline constexpr int kIdLog = 1001;
inline constexpr int kIdIpStart = 1003;
inline constexpr int kIdServerList = 1007;
inline constexpr int kIdIpEnd = 1008;
inline constexpr int kIdStopSearch = 1009;
inline constexpr int kIdHelp = 1010;
inline constexpr int kIdTimeoutEdit = 1012;
inline constexpr int kIdTimeoutSpin = 1013;
inline constexpr int kIdStatic = -1;  // texts nobody looks up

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
};

// Every control in creation order, which is also the tab order.
extern const std::array<SControlTemplate, 13> kMainDialogTemplate;

// The font the window is laid out in: a CJK font at 9 points.
QFont DialogFont();

// Creates the control as a child of dialog, placed and sized in pixels, hidden unless shown, its
// id in the property "id". Returns it.
QWidget* CreateTemplateControl(const SControlTemplate& control, QWidget* dialog,
                               const CDialogUnits& units);

// The child of dialog with that id, or null.
QWidget* FindControlById(const QWidget* dialog, int id);
