#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "MainWindowLogic.h"

// The window's rules with the search's progress reports recorded: the window only samples them at
// its progress bar's tick, the tests want every one.
class CObservedWindowLogic : public CMainWindowLogic {
 public:
  using CMainWindowLogic::CMainWindowLogic;

  void ReportSweepProgress(int swept, int total) override {
    Record(std::to_string(swept) + "/" + std::to_string(total));
    CMainWindowLogic::ReportSweepProgress(swept, total);
  }
  void ReportSweepEnded() override {
    Record("ended");
    CMainWindowLogic::ReportSweepEnded();
  }
  // Every report as "swept/total", and "ended" for the end of the sweep, in order.
  std::vector<std::string> Progress() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
  }

 private:
  void Record(std::string report) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progress.push_back(std::move(report));
  }

  mutable std::mutex m_mutex;
  std::vector<std::string> m_progress;
};
