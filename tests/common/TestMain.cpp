/*
 * Wraps the GoogleTest run in libcurl's global set-up and clean-up; a failed set-up returns 1 with
 * no test run.
 */
#include "TestMain.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdio>

int RunAllTestsWithLibcurl(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::fprintf(stderr, "libcurl cannot be initialised\n");
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  curl_global_cleanup();
  return result;
}
