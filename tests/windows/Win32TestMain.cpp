// The main of the native window tests: the program's start-up minus the window (the socket layer
// at version 1.1, the common controls, libcurl), then every test.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "WindowsHeaders.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  WSADATA data{};
  if (WSAStartup(0x0101, &data) != 0) return 2;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_INTERNET_CLASSES |
                                                     ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS |
                                                     ICC_STANDARD_CLASSES};
  if (!InitCommonControlsEx(&controls)) return 2;
  if (curl_global_init(CURL_GLOBAL_WIN32) != CURLE_OK) return 2;
  const int result = RUN_ALL_TESTS();
  curl_global_cleanup();
  WSACleanup();
  return result;
}
