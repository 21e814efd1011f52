/*
 * Builds a row of four line edits separated by dots and converts between their text and one 32-bit
 * number. The edits hold the only copy of the address, so SetAddress writes their text and
 * GetAddress parses it again on each call.
 */
#include "IpAddressCtrl.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

CIpAddressCtrl::CIpAddressCtrl(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) layout->addWidget(new QLabel(QStringLiteral("."), this));
    auto* field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("field%1").arg(i));
    field->setMaxLength(3);
    field->setValidator(new QIntValidator(0, 255, field));
    field->setAlignment(Qt::AlignCenter);
    field->setFrame(false);
    layout->addWidget(field);
    // textEdited, unlike textChanged, stays quiet when setText is called, which is how SetAddress
    // fills the fields.
    connect(field, &QLineEdit::textEdited, this,
            [this, i](const QString& text) { emit FieldChanged(i, text.toInt()); });
    m_fields[static_cast<std::size_t>(i)] = field;
  }
}

void CIpAddressCtrl::SetAddress(std::uint32_t address) {
  for (int i = 0; i < 4; ++i) {
    // For 0xC0A8010A, field 1 shifts by 16 and masks to 0xA8, shown as 168.
    const unsigned octet = (address >> (8 * (3 - i))) & 0xFFu;
    m_fields[static_cast<std::size_t>(i)]->setText(QString::number(octet));
  }
}

std::uint32_t CIpAddressCtrl::GetAddress() const {
  std::uint32_t address = 0;
  for (const QLineEdit* field : m_fields) {
    // The cap keeps each value within eight bits, so it cannot spill into the preceding field's
    // bits.
    const unsigned octet = std::min(field->text().toUInt(), 255u);  // blank reads as 0
    address = (address << 8) | octet;
  }
  return address;
}
