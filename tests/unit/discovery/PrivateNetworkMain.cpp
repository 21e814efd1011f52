// Entry point of the test binaries that bind the search's fixed ports: the process first moves
// into a network namespace of its own, so no packet leaves it and parallel runs never collide.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "PrivateNetwork.h"

int main(int argc, char** argv) {
  // The tests skip (fail under CI) when this did not work.
  EnterOwnNetworkNamespace();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  curl_global_cleanup();
  return result;
}
