#include <QApplication>

#include "TrevaskApp.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  CTREVASKApp theApp;
  theApp.InitInstance();
  return 0;
}
