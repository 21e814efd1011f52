#include "TrevaskApp.h"
#include "WindowsHeaders.h"

// The program takes nothing on its command line.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  CTREVASKApp theApp;
  theApp.InitInstance();
  return 0;
}
