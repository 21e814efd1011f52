#pragma once

#include <string>

class CSweepProgress;

// What the search's progress bar shows.
struct SSearchProgressView {
  bool visible = false;
  // Busy: the bar moves without a value (the sweep is over and the last probes run, or it has
  // not counted yet).
  bool busy = true;
  int value = 0;
  int maximum = 0;
  std::string text;

  bool operator==(const SSearchProgressView&) const = default;
};

// "正在查找... N/M" with the bar at N of M while the sweep runs; busy with "正在查找..." before
// its first count and after its end.
SSearchProgressView DescribeSearchProgress(const CSweepProgress& progress);
