/*
 * One thread alternates between emptying a task queue and sleeping in poll on an eventfd and, when
 * set, one watched descriptor. Post queues under the mutex, then writes the eventfd to end the
 * sleep; Run posts and blocks its caller until the task has run. The watched descriptor and its
 * handler change only on the loop's thread, so they need no lock.
 */
#include "FakeUiThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <future>

CFakeUiThread::CFakeUiThread() : m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  m_thread = std::thread(&CFakeUiThread::Loop, this);
}

CFakeUiThread::~CFakeUiThread() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  Wake();
  m_thread.join();
  close(m_wakeFd);
}

void CFakeUiThread::Watch(int fd, std::function<void()> onReadable) {
  Run([this, fd, &onReadable] {
    m_watchedFd = fd;
    m_onReadable = std::move(onReadable);
  });
}

void CFakeUiThread::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tasks.push_back(std::move(task));
  }
  Wake();
}

void CFakeUiThread::Run(const std::function<void()>& task) {
  if (IsCurrent()) {
    task();
    return;
  }
  std::promise<void> done;
  std::future<void> ran = done.get_future();
  // Capturing locals by reference works because Run does not return before the task has finished
  // with them.
  Post([&task, &done] {
    task();
    done.set_value();
  });
  ran.wait();
}

void CFakeUiThread::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
}

bool CFakeUiThread::RunQueuedTasks() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stopping) return false;
      if (m_tasks.empty()) return true;
      task = std::move(m_tasks.front());
      m_tasks.pop_front();
    }
    // Runs with the mutex released, so a task may itself call Post.
    task();
  }
}

void CFakeUiThread::Loop() {
  while (RunQueuedTasks()) {
    pollfd watched[2] = {{m_wakeFd, POLLIN, 0}, {m_watchedFd, POLLIN, 0}};
    const nfds_t count = m_watchedFd >= 0 ? 2 : 1;
    if (poll(watched, count, -1) < 0) continue;
    if ((watched[0].revents & POLLIN) != 0) {
      std::uint64_t drained = 0;
      // Resets the eventfd's counter: three wakes cost one read, and without it poll would return
      // at once for ever.
      [[maybe_unused]] const ssize_t got = read(m_wakeFd, &drained, sizeof drained);
    }
    if (count == 2 && watched[1].revents != 0 && m_onReadable) m_onReadable();
  }
}
