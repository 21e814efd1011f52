#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A stand-in for the window's UI thread: one thread that runs posted tasks in order and calls a
// handler whenever a watched descriptor is readable, so that socket notifications and window
// calls take turns on one thread as they do in the program.
class CFakeUiThread {
 public:
  CFakeUiThread();
  ~CFakeUiThread();  // stops; tasks still queued are dropped
  CFakeUiThread(const CFakeUiThread&) = delete;
  CFakeUiThread& operator=(const CFakeUiThread&) = delete;

  // Calls onReadable on the UI thread once per loop round while fd is readable; -1 stops watching.
  void Watch(int fd, std::function<void()> onReadable);
  void Post(std::function<void()> task);
  // Runs task on the UI thread and returns when it has run (directly when already on it).
  void Run(const std::function<void()>& task);
  bool IsCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }
  std::thread::id ThreadId() const { return m_thread.get_id(); }

 private:
  void Loop();
  void Wake();
  bool RunQueuedTasks();  // false once stopping

  int m_wakeFd = -1;
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_tasks;
  int m_watchedFd = -1;
  std::function<void()> m_onReadable;
  bool m_stopping = false;
  std::thread m_thread;
};
