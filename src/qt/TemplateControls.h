#pragma once

#include "DialogTemplate.h"

class CDialogUnits;
class QFont;
class QWidget;

// The font the window is laid out in: a CJK font at 9 points.
QFont DialogFont();

// Creates the control as a child of dialog, placed and sized in pixels, hidden unless shown, its
// id in the property "id". Returns it.
QWidget* CreateTemplateControl(const SControlTemplate& control, QWidget* dialog,
                               const CDialogUnits& units);

// The child of dialog with that id, or null.
QWidget* FindControlById(const QWidget* dialog, int id);
// The id of the control that widget is or belongs to (a field of an address control, say), or
// kIdNone.
int ControlIdOf(const QWidget* widget, const QWidget* dialog);
