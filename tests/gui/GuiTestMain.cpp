// Entry point of the window tests: the process first moves into a network namespace of its own
// with only loopback up, so the window's fixed port and the stand-in servers never collide with
// other tests and no packet leaves the machine; then the offscreen Qt platform and libcurl.
#include <QApplication>

#include "GuiTestSupport.h"
#include "TestMain.h"

int main(int argc, char** argv) {
  // Before any thread exists: threads started later inherit the namespace. The tests skip (fail
  // under CI) when this did not work.
  EnterOwnNetworkNamespace();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return RunAllTestsWithLibcurl(argc, argv);
}
