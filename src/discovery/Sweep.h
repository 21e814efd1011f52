#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "SendRate.h"
#include "SweepPacing.h"
#include "SweepSchedule.h"
#include "SweepTargets.h"

// What the sweep needs of the world: a clock, the socket, the answers and the search around it.
// The search gives it the real ones (SearchSweep.cpp); tests give it a simulated link.
class ISweepIo {
 public:
  virtual ~ISweepIo() = default;

  virtual SweepClock::time_point Now() = 0;
  // Sends the node-status request to address, the ask-th to it (1: the first); true when it went
  // out whole.
  virtual bool Send(Ipv4Addr address, int ask) = 0;
  // Waits until an answer has come since the last wait ended, or until deadline; true when one
  // came (or the sweep is woken to stop, see Stopped).
  virtual bool WaitForAnswer(SweepClock::time_point deadline) = 0;
  // Sleeps that long, for the send rate; at most a tenth of a second is asked at a time.
  virtual void Sleep(SweepClock::duration duration) = 0;
  // True once the sweep is to stop.
  virtual bool Stopped() = 0;
  // The answers since the last call: each host's first, and any later one that answers another
  // of its requests, with the moment it was read and the request it names (0: it does not say).
  struct SAnswer {
    Ipv4Addr address = 0;
    SweepClock::time_point when{};
    int ask = 0;
  };
  virtual std::vector<SAnswer> TakeAnswers() = 0;

  // The first request to address is about to go (the window's log line).
  virtual void Asking(Ipv4Addr address) = 0;
  // The wait after the round that address opens.
  virtual std::chrono::milliseconds RoundWait(Ipv4Addr firstAddress) = 0;
  // `swept` of the `total` addresses have had their first request, after each round.
  virtual void ReportProgress(int swept, int total) = 0;
  // The last round is done: from now on the sweep only listens, and asks the silent again.
  virtual void EnteringTail() = 0;
};

// The node-status sweep of a search, round by round: host 1 of every network, then one wait,
// host 2 of every network and so on (CSweepSchedule says who else each round asks again). The
// wait is measured from the round's first request, and any answer ends it (CSweepPacer paces
// the waits); every request waits for its turn under the send rate. After the last round the
// sweep keeps listening for a tail that fits the answers seen (CSweepSchedule::TailEnd), asking
// the silent addresses again meanwhile. A stop ends it before the next request, or at once in
// the tail.
// How a sweep ended.
enum class ESweepEnd {
  kDone,
  kStopped,
  kNothingSent,  // it ran through, but not one request could be sent
};

class CSweep {
 public:
  // targets: the networks; sendRate: the most requests per second over all of them; fast: no wait
  // per round, every address as fast as the rate allows (the finder's --fast), though the rounds
  // of the tail keep the wait's pace. targets and io must outlive the sweep.
  CSweep(const CSweepTargets& targets, int sendRate, bool fast, ISweepIo& io);

  // The whole sweep.
  ESweepEnd Run();

 private:
  // Sends the requests of one round; false when stopped. firstSent: when its first request went
  // out, and opening: to which address.
  bool SendRound(const std::vector<SSweepRequest>& requests,
                 std::optional<SweepClock::time_point>& firstSent, Ipv4Addr& opening);
  // Waits for the send rate to allow one more request; false when stopped meanwhile.
  bool WaitForTurn();
  // The wait after a round, from its first request, ended early by any answer.
  void WaitAfterRound(SweepClock::time_point firstSent, std::chrono::milliseconds wait);
  // After the last round, on a lossy link: every silent address asked a third time, two per
  // network per round. False when stopped.
  bool AskSilentAgain(std::chrono::milliseconds wait);
  // Then: listens, and asks the silent again at the wait's pace, until the tail ends. False when
  // stopped.
  bool ListenInTail(std::chrono::milliseconds wait);
  // One round of requests again, and when the next may go; false when stopped.
  bool SendRoundAgain(SweepClock::time_point tailEnd, std::chrono::milliseconds wait,
                      SweepClock::time_point& nextRound);
  // Tells the schedule who has answered since it was last told.
  void NoteAnswers();

  const CSweepTargets& m_targets;
  const bool m_bFast;
  ISweepIo& m_io;
  CSweepSchedule m_schedule;
  CSendRateLimit m_rate;
  CSweepPacer m_pacer;
  bool m_bSentAny = false;
};
