// Draws the program's icon at every size it ships in: a blue tile with a white T-shaped mast and
// an orange signal dot, drawn from rectangles and ellipses on the pixel grid so that it stays
// sharp at 16 pixels. Usage: trevask_make_icons OUTPUT_DIRECTORY
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cstdio>

namespace {

QImage DrawIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, size > 16);
  painter.setPen(Qt::NoPen);

  const double unit = size / 16.0;
  QPainterPath tile;
  tile.addRoundedRect(QRectF(0, 0, size, size), 3 * unit, 3 * unit);
  painter.fillPath(tile, QColor(0x1F, 0x6F, 0xB2));

  const auto cells = [unit](double x, double y, double w, double h) {
    return QRectF(x * unit, y * unit, w * unit, h * unit);
  };
  painter.setBrush(Qt::white);
  painter.drawRect(cells(3, 3, 10, 3));   // crossbar
  painter.drawRect(cells(6.5, 6, 3, 8));  // stem
  painter.setBrush(QColor(0xFF, 0x9F, 0x1C));
  painter.drawEllipse(cells(11, 10, 4, 4));  // a server answering
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString directory = QString::fromLocal8Bit(argv[1]);
  for (int size : {16, 32, 48, 64, 128}) {
    const QString path = QStringLiteral("%1/icon-%2.png").arg(directory).arg(size);
    if (!DrawIcon(size).save(path)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
