/*
 * Builds a dialog's controls from table rows. CreateTemplateControl turns one row into a widget,
 * places it by converting dialog units to pixels and stores the row's id as a property, through
 * which FindControlById later finds it. Rows marked as not shown still become widgets, only
 * hidden, so they can be found too.
 */
#include "DialogTemplate.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVariant>

#include "DialogTexts.h"
#include "DialogUnits.h"
#include "IpAddressCtrl.h"
#include "ServerListCtrl.h"

// The columns are id, kind, text, x, y, width, height and shown, with position and size in dialog
// units. A row added here needs the 13 raised.
const std::array<SControlTemplate, 13> kMainDialogTemplate = {{
    {kIdStartSearch, EControlKind::PushButton, kStartSearchButton, 347, 207, 52, 16, true},
    {kIdIpStart, EControlKind::IpAddress, "", 45, 218, 32, 13, false},
    {kIdServerList, EControlKind::ServerList, "", 7, 25, 396, 175, true},
    {kIdIpEnd, EControlKind::IpAddress, "", 119, 223, 10, 8, false},
    {kIdLog, EControlKind::LogList, "", 78, 221, 22, 10, false},
    {kIdStopSearch, EControlKind::PushButton, kStopSearchButton, 67, 224, 6, 7, false},
    {kIdHelp, EControlKind::PushButton, kHelpButton, 14, 207, 52, 16, true},
    {kIdTimeoutEdit, EControlKind::Edit, "", 7, 217, 6, 14, false},
    {kIdTimeoutSpin, EControlKind::UpDown, "", 50, 217, 12, 14, false},
    {kIdStatic, EControlKind::StaticText, kTimeoutLabel, 7, 222, 17, 9, false},
    {kIdStatic, EControlKind::StaticText, kMillisecondsLabel, 112, 222, 17, 8, false},
    {kIdStatic, EControlKind::StaticText, "", 7, 210, 9, 9, true},
    {kIdStatic, EControlKind::StaticText, kListHeading, 7, 7, 227, 11, true},
}};

QFont DialogFont() {
  QFont font;
  // Qt tries the families in this order and takes the next when one is not installed.
  font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Noto Sans CJK SC")});
  font.setPointSize(9);
  return font;
}

namespace {

QWidget* NewControl(const SControlTemplate& control, QWidget* dialog) {
  const QString text = QString::fromUtf8(control.text);
  switch (control.kind) {
    case EControlKind::PushButton:
      return new QPushButton(text, dialog);  // autoDefault in a dialog: Enter presses it
    case EControlKind::IpAddress:
      return new CIpAddressCtrl(dialog);
    case EControlKind::ServerList:
      return new CServerListCtrl(dialog);
    case EControlKind::LogList:
      return new QListWidget(dialog);
    case EControlKind::Edit: {
      auto* edit = new QLineEdit(dialog);
      edit->setReadOnly(true);
      return edit;
    }
    case EControlKind::UpDown:
      return new QSpinBox(dialog);
    case EControlKind::StaticText: {
      auto* label = new QLabel(text, dialog);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
  }
  // A new EControlKind needs its own case above, since CreateTemplateControl uses the result at
  // once.
  return nullptr;
}

}  // namespace

QWidget* CreateTemplateControl(const SControlTemplate& control, QWidget* dialog,
                               const CDialogUnits& units) {
  QWidget* widget = NewControl(control, dialog);
  widget->setProperty("id", control.id);
  // Several labels share kIdStatic, so a name made from it would not be unique; an id of 1001
  // would give "id1001".
  if (control.id != kIdStatic) widget->setObjectName(QStringLiteral("id%1").arg(control.id));
  widget->setGeometry(units.ToPixels(control.x, control.y, control.width, control.height));
  // A child that is not hidden explicitly appears together with its dialog.
  if (!control.shown) widget->hide();
  return widget;
}

QWidget* FindControlById(const QWidget* dialog, int id) {
  for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QVariant value = child->property("id");
    // A child without the property gives an invalid QVariant, whose toInt() is 0, so without
    // isValid() it would match an id of 0.
    if (value.isValid() && value.toInt() == id) return child;
  }
  return nullptr;
}
