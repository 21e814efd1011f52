/*
 * Turns template entries into child widgets of a dialog and finds them again by number.
 * CreateTemplateControl stores the number as a dynamic property on the widget; FindControlById and
 * ControlIdOf read it back in opposite directions, from number to widget and from widget to
 * number. Both look only at direct children of the dialog, so the inner parts of a composite
 * control are never mistaken for controls.
 */
#include "TemplateControls.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVariant>

#include "DialogUnits.h"
#include "IpAddressCtrl.h"
#include "ServerListCtrl.h"

QFont DialogFont() {
  QFont font;
  // Qt tries the families in this order and falls through to the next when one is not installed.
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
  return nullptr;
}

}  // namespace

QWidget* CreateTemplateControl(const SControlTemplate& control, QWidget* dialog,
                               const CDialogUnits& units) {
  QWidget* widget = NewControl(control, dialog);
  widget->setProperty("id", control.id);
  // ControlIdOf likewise treats kIdStatic as no id.
  if (control.id != kIdStatic) widget->setObjectName(QStringLiteral("id%1").arg(control.id));
  widget->setGeometry(units.ToPixels(control.x, control.y, control.width, control.height));
  // Without an explicit hide(), a child appears together with its dialog.
  if (!control.shown) widget->hide();
  return widget;
}

QWidget* FindControlById(const QWidget* dialog, int id) {
  for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // A child without the property yields an invalid variant, whose toInt() is 0 and would
    // otherwise match a search for id 0.
    const QVariant value = child->property("id");
    if (value.isValid() && value.toInt() == id) return child;
  }
  return nullptr;
}

int ControlIdOf(const QWidget* widget, const QWidget* dialog) {
  for (; widget != nullptr && widget != dialog; widget = widget->parentWidget()) {
    // Climbs to the dialog's direct child: a line edit inside an address control leads to that
    // control's id.
    if (widget->parentWidget() != dialog) continue;
    const QVariant value = widget->property("id");
    return value.isValid() && value.toInt() != kIdStatic ? value.toInt() : kIdNone;
  }
  return kIdNone;
}
