#pragma once

#include <QRect>

class QFont;

// Dialog units of a font: a horizontal unit is a quarter of the font's average character width,
// a vertical unit an eighth of its character height, so a layout given in them keeps its
// proportions with any font.
class CDialogUnits {
 public:
  CDialogUnits(int averageCharWidth, int charHeight)
      : m_baseX(averageCharWidth), m_baseY(charHeight) {}
  static CDialogUnits ForFont(const QFont& font);

  int ToPixelsX(int units) const { return RoundedScale(units, m_baseX, 4); }
  int ToPixelsY(int units) const { return RoundedScale(units, m_baseY, 8); }
  // Position and size are converted each on their own, as the dialog templates are.
  QRect ToPixels(int x, int y, int width, int height) const;

 private:
  static int RoundedScale(int value, int numerator, int denominator);

  int m_baseX;
  int m_baseY;
};
