// The search's sweep: CSweep on the search's socket, its reply event and its window.
#include <algorithm>
#include <thread>

#include "NbstatRequest.h"
#include "Search.h"
#include "SearchWindow.h"
#include "Sweep.h"
#include "UdpSocket.h"

namespace {
constexpr unsigned short kNodeStatusPort = 137;
}  // namespace

// The world of one search's sweep: its socket, its reply event, its stop request and the answers
// the window's thread has queued.
class CSearch::CSweepIo : public ISweepIo {
 public:
  CSweepIo(CSearch& search, SSearchRun& run) : m_search(search), m_run(run) {}

  SweepClock::time_point Now() override { return SweepClock::now(); }

  // The first request is the same for every address; a request again carries its number less
  // one as its id, so that its answer says which request it answers.
  bool Send(Ipv4Addr address, int ask) override {
    const std::string target = FormatIpv4(address);
    const int sent =
        ask <= 1
            ? m_search.m_udp.SendTo(g_nbstatRequest, kNbstatRequestSize, kNodeStatusPort, target)
            : m_search.m_udp.SendTo(NbstatRequestWithId(static_cast<std::uint16_t>(ask - 1)).data(),
                                    kNbstatRequestSize, kNodeStatusPort, target);
    return sent == static_cast<int>(kNbstatRequestSize);
  }

  bool WaitForAnswer(SweepClock::time_point deadline) override {
    const bool answered = m_run.m_hReplyEvent.WaitUntil(deadline);
    m_run.m_hReplyEvent.Reset();
    return answered;
  }

  void Sleep(SweepClock::duration duration) override { std::this_thread::sleep_for(duration); }

  bool Stopped() override { return m_run.m_bStopScan; }

  std::vector<SAnswer> TakeAnswers() override {
    std::vector<SAnswer> answers;
    std::lock_guard<std::mutex> lock(m_run.m_csPending);
    answers.swap(m_run.m_answers);
    return answers;
  }

  void Asking(Ipv4Addr address) override {
    m_search.m_strCurrentHost = FormatIpv4(address);
    m_search.OnWindowThread(
        [this] { m_search.m_window.LogSweptAddress(m_search.m_strCurrentHost); });
  }

  std::chrono::milliseconds RoundWait(Ipv4Addr firstAddress) override {
    const int wait = m_search.m_waitForTesting ? m_search.m_waitForTesting(FormatIpv4(firstAddress))
                                               : m_run.input.waitMilliseconds;
    return std::chrono::milliseconds(wait);
  }

  void ReportProgress(int swept, int total) override {
    m_search.m_window.ReportSweepProgress(swept, total);
  }

  void EnteringTail() override {
    m_run.m_bInTail = true;
    // A stop given just before is seen by the sweep's next look at the flag.
  }

 private:
  CSearch& m_search;
  SSearchRun& m_run;
};

namespace {
// The most hosts waiting for a probe when nothing was asked: the workers take them slower than the
// rate gives them, and a /16 queued at once would only cost memory.
constexpr std::size_t kMostQueuedUnasked = 256;
constexpr auto kLongestRateSleep = std::chrono::milliseconds(100);
}  // namespace

ESweepEnd CSearch::QueueEveryTarget(SSearchRun& run) {
  CSendRateLimit rate(run.input.sendRate);
  const CSweepTargets& targets = run.input.targets;
  int queued = 0;
  for (std::size_t round = 0; round < targets.LongestNetwork(); ++round) {
    for (const SAddressRange& network : targets.Networks()) {
      if (round >= network.Size()) continue;
      for (auto wait = rate.TimeUntilTurn(SweepClock::now()); wait > SweepClock::duration::zero();
           wait = rate.TimeUntilTurn(SweepClock::now())) {
        if (run.m_bStopScan) return ESweepEnd::kStopped;
        std::this_thread::sleep_for(std::min<SweepClock::duration>(wait, kLongestRateSleep));
      }
      rate.TakeTurn(SweepClock::now());
      std::unique_lock<std::mutex> lock(run.m_csPending);
      run.m_hostTaken.wait(lock, [&] {
        return m_bShutdown || run.m_bStopScan || run.m_pendingHosts.size() < kMostQueuedUnasked;
      });
      if (m_bShutdown || run.m_bStopScan) return ESweepEnd::kStopped;
      run.m_pendingHosts.push_back({FormatIpv4(network.first + static_cast<Ipv4Addr>(round)), {}});
      lock.unlock();
      run.m_hostQueued.notify_one();
      ++queued;
    }
    m_window.ReportSweepProgress(queued, static_cast<int>(targets.HostCount()));
  }
  return ESweepEnd::kDone;
}

void CSearch::SweepThreadProc(SSearchRun& run) {
  CSweepIo io(*this, run);
  CSweep sweep(run.input.targets, run.input.sendRate, run.input.bFast, io);
  const ESweepEnd end = run.input.bNoSweep ? QueueEveryTarget(run) : sweep.Run();
  if (end == ESweepEnd::kStopped) OnWindowThread([this] { m_window.LogSearchInterrupted(); });
  // Before the workers can learn of the end: the last of them may complete the search at once.
  m_window.ReportSweepEnded();
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(run.m_csPending);
    run.m_bSweepEnded = true;
    run.m_sweepEnd = end;
    last = run.m_nFinishedWorkers == run.m_nStartedWorkers;
  }
  run.m_hostQueued.notify_all();
  if (last) CompleteSearch(run, end);
}
