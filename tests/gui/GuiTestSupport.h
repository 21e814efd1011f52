#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "HangGuard.h"
#include "PrivateNetwork.h"
#include "TestFiles.h"

// Runs the UI thread's events until condition holds; false when limit (stretched by HangGuard)
// passes first. Waits for events, never sleeps a fixed time.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(60));

// A stand-in `xdg-open` first on PATH that appends its argument, one line per call, to a record
// file instead of opening anything. PATH is restored at destruction.
class CStandInOpener {
 public:
  CStandInOpener();
  ~CStandInOpener();
  CStandInOpener(const CStandInOpener&) = delete;
  CStandInOpener& operator=(const CStandInOpener&) = delete;

  std::vector<std::string> Calls() const;
  // Waits until count calls are recorded.
  bool WaitForCalls(std::size_t count) const;

 private:
  CTempDirectory m_directory;
  std::string m_oldPath;
};

// Messages shown through the message box function while it lives, instead of boxes.
class CMessageRecorder {
 public:
  CMessageRecorder();
  ~CMessageRecorder();
  CMessageRecorder(const CMessageRecorder&) = delete;
  CMessageRecorder& operator=(const CMessageRecorder&) = delete;

  std::vector<std::string> Texts() const { return m_texts; }
  std::vector<std::string> Captions() const { return m_captions; }

 private:
  std::vector<std::string> m_texts;
  std::vector<std::string> m_captions;
};

// Waits until the thread tid of this process sleeps (blocked in a wait).
bool WaitUntilThreadSleeps(int tid);

// Child processes of this process named name, running or ended and not yet reaped.
int CountChildProcesses(const std::string& name);
