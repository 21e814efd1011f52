/*
 * Holds the main window's control table and walks it to find where the focus goes next. Array
 * order is what the walk follows, so moving an entry changes the result of NextTabStop. The array
 * size in the type must change with the number of entries.
 */
#include "DialogTemplate.h"

#include <algorithm>
#include <iterator>

#include "WindowTexts.h"

// Just kIdStartSearch, kIdServerList and kIdHelp have both flags set, so NextTabStop can return no
// other control.
const std::array<SControlTemplate, 13> kMainDialogTemplate = {{
    {kIdStartSearch, EControlKind::PushButton, kStartSearchButton, 347, 207, 52, 16, true, true},
    {kIdIpStart, EControlKind::IpAddress, "", 45, 218, 32, 13, false, false},
    {kIdServerList, EControlKind::ServerList, "", 7, 25, 396, 175, true, true},
    {kIdIpEnd, EControlKind::IpAddress, "", 119, 223, 10, 8, false, false},
    {kIdLog, EControlKind::LogList, "", 78, 221, 22, 10, false, false},
    {kIdStopSearch, EControlKind::PushButton, kStopSearchButton, 67, 224, 6, 7, false, false},
    {kIdHelp, EControlKind::PushButton, kHelpButton, 14, 207, 52, 16, true, true},
    {kIdTimeoutEdit, EControlKind::Edit, "", 7, 217, 6, 14, false, false},
    {kIdTimeoutSpin, EControlKind::UpDown, "", 50, 217, 12, 14, false, false},
    {kIdStatic, EControlKind::StaticText, kTimeoutLabel, 7, 222, 17, 9, false, false},
    {kIdStatic, EControlKind::StaticText, kMillisecondsLabel, 112, 222, 17, 8, false, false},
    {kIdStatic, EControlKind::StaticText, "", 7, 210, 9, 9, true, false},
    {kIdStatic, EControlKind::StaticText, kListHeading, 7, 7, 227, 11, true, false},
}};

int NextTabStop(int id, const int* skipped, int skippedCount) {
  const auto here =
      std::find_if(kMainDialogTemplate.begin(), kMainDialogTemplate.end(),
                   [id](const SControlTemplate& control) { return control.id == id; });
  // From a control that is not in the table, the search starts at the first one.
  const std::size_t start = here == kMainDialogTemplate.end()
                                ? kMainDialogTemplate.size() - 1
                                : static_cast<std::size_t>(here - kMainDialogTemplate.begin());
  // The last step comes back to the starting control, so a lone tab stop returns itself. From
  // kIdStartSearch (index 0), step 1 meets a hidden field and step 2 gives kIdServerList; an
  // unknown id starts at 12, and (12 + 1) % 13 is 0.
  for (std::size_t step = 1; step <= kMainDialogTemplate.size(); ++step) {
    const SControlTemplate& next = kMainDialogTemplate[(start + step) % kMainDialogTemplate.size()];
    if (!next.shown || !next.tabStop) continue;
    if (std::find(skipped, skipped + skippedCount, next.id) != skipped + skippedCount) continue;
    return next.id;
  }
  return kIdNone;
}
