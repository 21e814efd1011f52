#include "DialogUnits.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

CDialogUnits CDialogUnits::ForFont(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average width is taken over both alphabets and rounded, not the font's own average
  // field, which CJK fonts fill with the width of an ideograph.
  const int alphabetWidth = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  const int averageWidth = (alphabetWidth / 26 + 1) / 2;
  return CDialogUnits(averageWidth, metrics.height());
}

QRect CDialogUnits::ToPixels(int x, int y, int width, int height) const {
  return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(width), ToPixelsY(height));
}

int CDialogUnits::RoundedScale(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}
