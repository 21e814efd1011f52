// The main of the Windows tests: the socket layer and libcurl started, as the program starts them.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <winsock2.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  WSADATA data{};
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return 2;
  if (curl_global_init(CURL_GLOBAL_WIN32) != CURLE_OK) return 2;
  const int result = RUN_ALL_TESTS();
  curl_global_cleanup();
  ::WSACleanup();
  return result;
}
