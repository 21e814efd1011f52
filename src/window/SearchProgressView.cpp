#include "SearchProgressView.h"

#include "SweepProgress.h"
#include "WindowTexts.h"

SSearchProgressView DescribeSearchProgress(const CSweepProgress& progress) {
  SSearchProgressView view;
  view.visible = true;
  const int total = progress.Total();
  // The view keeps its default busy state here, with value and maximum at 0, so the text never
  // reads "0/0".
  if (progress.Ended() || total == 0) {
    view.text = kSearchingRow;
    return view;
  }
  view.busy = false;
  view.value = progress.Swept();
  view.maximum = total;
  view.text =
      std::string(kSearchingRow) + " " + std::to_string(view.value) + "/" + std::to_string(total);
  return view;
}
