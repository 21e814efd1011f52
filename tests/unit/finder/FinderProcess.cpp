#include "FinderProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "HangGuard.h"

extern char** environ;

namespace {

// A pseudo-terminal: the master to read, the slave for the program's standard error; columns
// wide when columns is not 0.
bool OpenTerminal(int& master, int& slave, unsigned short columns) {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
  const char* name = ptsname(master);
  slave = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return false;
  const winsize size{.ws_row = 24, .ws_col = columns, .ws_xpixel = 0, .ws_ypixel = 0};
  return columns == 0 || ioctl(slave, TIOCSWINSZ, &size) == 0;
}

// Appends what fd has; false at its end (a closed pipe, or a terminal whose other side is gone).
bool Drain(int fd, std::string& into) {
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) into.append(buffer, static_cast<std::size_t>(got));
  return got > 0 || (got < 0 && errno == EINTR);
}

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

}  // namespace

CProgramProcess::~CProgramProcess() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  if (m_outFd >= 0) close(m_outFd);
  if (m_errFd >= 0) close(m_errFd);
}

bool CProgramProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                            bool stderrOnTerminal) {
  return Start(program, arguments, SProgramStreams{.bErrOnTerminal = stderrOnTerminal});
}

bool CProgramProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                            const SProgramStreams& streams) {
  using EOut = SProgramStreams::EOut;
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if (streams.out == EOut::kPipe && pipe2(out, O_CLOEXEC) != 0) return false;
  const bool made = streams.bErrOnTerminal ? OpenTerminal(err[0], err[1], streams.terminalColumns)
                                           : pipe2(err, O_CLOEXEC) == 0;
  if (!made) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (streams.out == EOut::kPipe) posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  if (streams.out == EOut::kFile) {
    posix_spawn_file_actions_addopen(&actions, 1, streams.outFile.c_str(), O_WRONLY, 0);
  }
  if (streams.out == EOut::kClosed) posix_spawn_file_actions_addclose(&actions, 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (out[1] >= 0) close(out[1]);
  close(err[1]);
  m_outFd = out[0];
  m_errFd = err[0];
  if (spawned != 0) m_pid = -1;
  return spawned == 0;
}

void CProgramProcess::Signal(int signal) {
  if (m_pid > 0) kill(m_pid, signal);
}

namespace {

// Writes to the terminal named name until it takes no more for now: the terminal's side that reads
// frees room in the background, so it is full only until then.
void FillTerminal(const char* name) {
  // Non-blocking on this open of the terminal only: the program's own stays blocking.
  const int terminal = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (terminal < 0) return;
  const std::string block(1024, '.');
  // A terminal holds some tens of kilobytes: a thousand blocks are far more than enough.
  for (int i = 0; i < 1000 && write(terminal, block.data(), block.size()) > 0; ++i) {
  }
  close(terminal);
}

// True when thread tid is blocked in a write to its descriptor fd.
bool BlockedWritingTo(pid_t tid, int fd) {
  // The system call the thread is in: its number, then its arguments; "running" when in none.
  std::ifstream file("/proc/" + std::to_string(tid) + "/syscall");
  long number = -1;
  std::string first;
  file >> number >> first;
  return (number == SYS_write || number == SYS_writev) &&
         std::strtol(first.c_str(), nullptr, 16) == fd;
}

// True when one of process pid's eventfds counts more than zero.
bool WakeUpPending(pid_t pid) {
  const std::string process = "/proc/" + std::to_string(pid);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(process + "/fd", error)) {
    if (std::filesystem::read_symlink(entry.path(), error).string() != "anon_inode:[eventfd]") {
      continue;
    }
    std::ifstream info(process + "/fdinfo/" + entry.path().filename().string());
    for (std::string line; std::getline(info, line);) {
      if (line.rfind("eventfd-count:", 0) == 0 &&
          std::strtoull(line.c_str() + line.find(':') + 1, nullptr, 16) > 0) {
        return true;
      }
    }
  }
  return false;
}

// Polls condition until it holds; false after the bound (stretched by HangGuard). For a state that
// no event announces, such as a thread blocking.
bool PollUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + HangGuard(std::chrono::seconds(60));
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    poll(nullptr, 0, 10);
  }
  return true;
}

}  // namespace

bool CProgramProcess::ReadSome(SProgramRun& run, std::chrono::steady_clock::time_point deadline) {
  if (m_outFd < 0 && m_errFd < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd watched[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
  if (poll(watched, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
  // A stream at its end is closed, so that it is watched no more.
  const auto take = [](const pollfd& polled, int& fd, std::string& into) {
    if (polled.revents != 0 && !Drain(fd, into)) {
      close(fd);
      fd = -1;
    }
  };
  take(watched[0], m_outFd, run.out);
  take(watched[1], m_errFd, run.err);
  return true;
}

bool CProgramProcess::ReadUntil(SProgramRun& run,
                                const std::function<bool(const SProgramRun&)>& seen,
                                std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + HangGuard(limit);
  while (!seen(run)) {
    if (!ReadSome(run, deadline)) return false;
  }
  return true;
}

bool CProgramProcess::BlockMainThreadOnTerminal() {
  const char* name = m_errFd >= 0 ? ptsname(m_errFd) : nullptr;
  if (name == nullptr || m_pid <= 0) return false;
  return PollUntil([&] {
    FillTerminal(name);
    return BlockedWritingTo(m_pid, STDERR_FILENO);
  });
}

bool CProgramProcess::WaitUntilWakeUpPending() const {
  return m_pid > 0 && PollUntil([this] { return WakeUpPending(m_pid); });
}

void CProgramProcess::CloseOutput() {
  if (m_outFd >= 0) close(m_outFd);
  m_outFd = -1;
}

bool CProgramProcess::Finish(SProgramRun& run, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + HangGuard(limit);
  while (m_outFd >= 0 || m_errFd >= 0) {
    if (!ReadSome(run, deadline)) return false;
  }
  // Both streams are at their end: the program has ended or is about to.
  int waitStatus = 0;
  if (waitpid(m_pid, &waitStatus, 0) != m_pid) return false;
  m_pid = -1;
  run.status = StatusOf(waitStatus);
  return true;
}

SProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::seconds limit, bool stderrOnTerminal) {
  SProgramRun run;
  CProgramProcess process;
  if (process.Start(program, arguments, stderrOnTerminal)) process.Finish(run, limit);
  return run;
}

SProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::seconds limit, const SProgramStreams& streams) {
  SProgramRun run;
  CProgramProcess process;
  if (process.Start(program, arguments, streams)) process.Finish(run, limit);
  return run;
}

std::vector<std::string> TerminalScreen(const std::string& text, unsigned short columns) {
  std::vector<std::string> rows(1);
  std::size_t row = 0;
  std::size_t column = 0;
  for (const char c : text) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      ++row;
    } else {
      if (column == columns) {
        ++row;
        column = 0;
      }
      if (rows.size() <= row) rows.resize(row + 1);
      std::string& shown = rows[row];
      if (shown.size() <= column) shown.resize(column + 1, ' ');
      shown[column++] = c;
    }
    if (rows.size() <= row) rows.resize(row + 1);
  }
  for (std::string& shown : rows) shown.erase(shown.find_last_not_of(' ') + 1);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}
