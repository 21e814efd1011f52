#include <QApplication>

#include "TrevaskApp.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Lets the desktop match the window to the installed menu entry and its icon.
  QGuiApplication::setDesktopFileName(QString::fromUtf8(TREVASK_APP_ID));
  CTREVASKApp theApp;
  theApp.InitInstance();
  return 0;
}
