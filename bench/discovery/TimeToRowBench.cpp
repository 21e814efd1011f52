// How soon a server appears in the list after its node-status answer: one server at 127.0.0.9
// whose web server answers at once, on a /24 where nobody else answers, at the default wait of
// 20 ms. Prints, for each run, the time from the request to its address to the server listed,
// beside the time the sweep still had to go.

#include <cstdio>
#include <string>

#include "HttpTestServer.h"
#include "NodeStatusResponders.h"
#include "SearchRig.h"

int main() {
  if (!EnterBenchNamespace("time-to-row")) return 1;
  constexpr int kRuns = 3;
  CNodeStatusResponders responders;
  if (!responders.Add("127.0.0.9", CNodeStatusResponders::EAnswer::kNodeStatus) ||
      !responders.Start())
    return 1;
  CHttpTestServer server;
  server.ServeStatus("/tarvolo/version.txt", 200, "1.0.0.1");
  if (!server.Start("127.0.0.9", 80)) return 1;
  CSearchRig rig;
  if (!rig.Ready()) return 1;
  rig.Window().SetWaits(20, {});
  std::printf("one server at .9 answering at once; wait 20 ms\n");
  for (int run = 1; run <= kRuns; ++run) {
    double seconds = 0;
    if (!rig.Search(seconds)) return 1;
    const double asked = rig.LoggedAt("127.0.0.9");
    const double listed = rig.LastServerFoundAt();
    std::printf(
        "run %d: node-status request to row %.4f s (sweep ended %.3f s after the row; "
        "whole search %.3f s)\n",
        run, listed - asked, rig.LoggedAt("127.0.0.254") - listed, seconds);
  }
  return 0;
}
