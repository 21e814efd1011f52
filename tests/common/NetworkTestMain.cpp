// Entry point of the test binaries that bind the search's fixed ports: the process first moves
// into a network namespace of its own, so no packet leaves it and parallel runs never collide.

#include "PrivateNetwork.h"
#include "TestMain.h"

int main(int argc, char** argv) {
  // Before any thread exists. The tests skip (fail under CI) when this did not work.
  EnterOwnNetworkNamespace();
  return RunAllTestsWithLibcurl(argc, argv);
}
