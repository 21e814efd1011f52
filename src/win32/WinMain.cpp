#include "ComApartment.h"
#include "TrevaskApp.h"
#include "WindowsHeaders.h"

// The program takes nothing on its command line. The UI thread, which is the only one that asks
// the shell to open anything, is a single-threaded apartment from before the window opens until
// after it has closed.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  CComApartment apartment;
  CTREVASKApp theApp;
  theApp.InitInstance();
  return 0;
}
