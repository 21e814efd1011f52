/*
 * Lets the window tests wait for results and see what the program does outside its own widgets.
 * Both waits check a condition against a steady-clock deadline; WaitUntil runs UI events between
 * checks, while the wait for a thread merely yields. The opener and the message recorder redirect
 * process-wide state, PATH and the message box handler, for as long as they live.
 */
#include "GuiTestSupport.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "MessageBox.h"

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  // The condition is tested before the deadline, so one that already holds succeeds even with no
  // time left. The 20 ms slice rechecks conditions that no event announces, such as a growing
  // file.
  const auto deadline = std::chrono::steady_clock::now() + HangGuard(limit);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Returns as soon as an event has been handled, or after the slice without one.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

CStandInOpener::CStandInOpener() {
  const std::string script = m_directory.File("xdg-open");
  // Fails on purpose, as an opener without a browser would: the program must not care.
  WriteFile(script,
            "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + m_directory.File("calls") + "'\nexit 3\n");
  chmod(script.c_str(), 0755);
  const char* path = getenv("PATH");
  m_oldPath = path != nullptr ? path : "";
  setenv("PATH", (m_directory.Path() + ":" + m_oldPath).c_str(), 1);
}

CStandInOpener::~CStandInOpener() {
  setenv("PATH", m_oldPath.c_str(), 1);
}

std::vector<std::string> CStandInOpener::Calls() const {
  std::vector<std::string> calls;
  std::istringstream lines(ReadFile(m_directory.File("calls")));
  for (std::string line; std::getline(lines, line);) calls.push_back(line);
  return calls;
}

bool CStandInOpener::WaitForCalls(std::size_t count) const {
  return WaitUntil([&] { return Calls().size() >= count; });
}

CMessageRecorder::CMessageRecorder() {
  // The handler keeps this pointer, so the destructor has to remove it before the vectors go.
  SetMessageBoxHandlerForTesting([this](const std::string& caption, const std::string& text) {
    m_captions.push_back(caption);
    m_texts.push_back(text);
  });
}

CMessageRecorder::~CMessageRecorder() {
  SetMessageBoxHandlerForTesting(nullptr);
}

int CountChildProcesses(const std::string& name) {
  int children = 0;
  const std::string self = std::to_string(getpid());
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string stat = ReadFile(entry.path().string() + "/stat");
    // pid (comm) state ppid ...: the command may hold blanks and parentheses, so read after the
    // last ')'.
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    // The kernel cuts command names to 15 characters, so a longer name would find nothing.
    if (stat.substr(open + 1, close - open - 1) != name) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state, parent;
    // From "812 (xdg-open) Z 640" this reads Z and 640. The state is ignored, so a child not yet
    // reaped counts.
    fields >> state >> parent;
    if (parent == self) ++children;
  }
  return children;
}

bool WaitUntilThreadSleeps(int tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
  const auto deadline = std::chrono::steady_clock::now() + HangGuard(std::chrono::seconds(60));
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string stat = ReadFile(path);
    const std::size_t close = stat.rfind(')');
    // S is an interruptible sleep; other states keep the loop going.
    if (close != std::string::npos && stat.compare(close + 1, 2, " S") == 0) return true;
    std::this_thread::yield();
  }
  return false;
}
