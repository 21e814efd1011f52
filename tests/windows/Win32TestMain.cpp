// The main of the native window tests: the program's start-up minus the window (socket layer,
// common controls), then every test with libcurl initialised.
#include "TestMain.h"
#include "WindowsHeaders.h"

int main(int argc, char** argv) {
  WSADATA data{};
  if (WSAStartup(0x0101, &data) != 0) return 1;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_INTERNET_CLASSES |
                                                     ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS |
                                                     ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const int result = RunAllTestsWithLibcurl(argc, argv);
  WSACleanup();
  return result;
}
