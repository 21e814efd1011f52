// The main of test binaries that probe over HTTP: libcurl is initialised once for the whole
// process before any test runs, as the program does at start-up.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::fprintf(stderr, "libcurl cannot be initialised\n");
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  curl_global_cleanup();
  return result;
}
