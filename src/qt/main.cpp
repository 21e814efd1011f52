#include <QApplication>

#include "TrevaskApp.h"

int main(int, char** argv) {
  // The program takes nothing on its command line, so Qt's own options (-reverse, -style,
  // -platform, ...) must not change it either: Qt sees the program name only. The platform's
  // environment variables (DISPLAY, QT_QPA_PLATFORM) still count. Both live as long as the
  // application, which keeps a reference to them.
  static char fallbackName[] = "trevask";
  static char* qtArgv[] = {argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
  static int qtArgc = 1;
  QApplication application(qtArgc, qtArgv);
  // Lets the desktop match the window to the installed menu entry and its icon.
  QGuiApplication::setDesktopFileName(QString::fromUtf8(TREVASK_APP_ID));
  CTREVASKApp theApp;
  theApp.InitInstance();
  return 0;
}
