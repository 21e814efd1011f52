#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

class QLineEdit;

// An IPv4 address entry of four decimal fields. Setting the address from code is silent; a
// change the user types into a field emits FieldChanged.
class CIpAddressCtrl : public QWidget {
  Q_OBJECT

 public:
  explicit CIpAddressCtrl(QWidget* parent = nullptr);

  // a.b.c.d with a in the high byte.
  void SetAddress(std::uint32_t address);
  // Blank fields count as 0.
  std::uint32_t GetAddress() const;
  QLineEdit* Field(int index) const { return m_fields.at(static_cast<std::size_t>(index)); }

 signals:
  void FieldChanged(int field, int value);

 private:
  std::array<QLineEdit*, 4> m_fields{};
};
