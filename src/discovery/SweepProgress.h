#pragma once

#include <atomic>

// The sweep's progress as the window shows it: reported by the sweep thread without waiting for
// the window, read by the window's timer at its own pace.
class CSweepProgress {
 public:
  // A search starts: nothing swept yet.
  void Reset() {
    m_nSwept = 0;
    m_nTotal = 0;
    m_bEnded = false;
  }
  void Report(int swept, int total) {
    m_nTotal = total;
    m_nSwept = swept;
  }
  void ReportEnded() { m_bEnded = true; }

  int Swept() const { return m_nSwept; }
  // 0 until the sweep's first report.
  int Total() const { return m_nTotal; }
  bool Ended() const { return m_bEnded; }

 private:
  std::atomic<int> m_nSwept{0};
  std::atomic<int> m_nTotal{0};
  std::atomic<bool> m_bEnded{false};
};
