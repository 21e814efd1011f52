// The settings' file calls on a POSIX system.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "FileAccess.h"

namespace {

using EState = SFileState::EState;

std::string ErrorText(int error) {
  char buffer[256] = "";
  // The GNU strerror_r answers its text, which may or may not be in buffer.
  return ::strerror_r(error, buffer, sizeof buffer);
}

int FailToOpen(SFileState& state, int error, const char* cause = nullptr) {
  // ENOTDIR: a file stands where a folder of the path should be, so nothing is there either.
  state.state = error == ENOENT || error == ENOTDIR ? EState::kMissing : EState::kUnreadable;
  state.cause = cause != nullptr ? cause : ErrorText(error);
  return -1;
}

}  // namespace

int OpenRegularFileForReading(const char* path, SFileState& state) {
  state = SFileState{};
  if (path == nullptr) return FailToOpen(state, EINVAL);
  state.path = path;
  // O_NONBLOCK so that opening a FIFO does not wait for a writer.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FailToOpen(state, errno);
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return fd;
  const int error = errno;
  const bool bStatted = ::fstat(fd, &status) == 0;
  ::close(fd);
  if (!bStatted) return FailToOpen(state, error);
  return S_ISDIR(status.st_mode) ? FailToOpen(state, EISDIR)
                                 : FailToOpen(state, 0, "not a regular file");
}

long ReadFromFile(int fd, char* buffer, std::size_t size, SFileState& state) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return static_cast<long>(n);
    const int error = errno;
    if (error == EINTR) continue;
    state.state = EState::kUnreadable;
    state.cause = ErrorText(error);
    return -1;
  }
}

void CloseFile(int fd) {
  ::close(fd);
}

namespace {

// Where the bytes go in the end, and what the file there is now.
struct CTarget {
  std::string path;
  bool bExists = false;
  struct stat status {};
};

bool IsWritable(const CTarget& target) {
  // Checked on the mode bits as well, because access() lets root write anything.
  return (target.status.st_mode & S_IWUSR) != 0 && ::access(target.path.c_str(), W_OK) == 0;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The text of the symbolic link at path, as a path usable from here; empty when unreadable.
std::string LinkDestination(const std::string& path) {
  char text[PATH_MAX];
  const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return {};
  const std::string destination(text, static_cast<std::size_t>(length));
  return destination.front() == '/' ? destination : DirectoryOf(path) + destination;
}

// Follows symbolic links, a dangling one included, so that the links survive the rename; false
// when the file there cannot be replaced.
bool ResolveTarget(const std::string& path, CTarget& target) {
  constexpr int kMostLinks = 40;  // as many as the kernel follows in one path
  target.path = path;
  for (int link = 0; link <= kMostLinks; ++link) {
    if (::lstat(target.path.c_str(), &target.status) != 0) return errno == ENOENT;
    if (!S_ISLNK(target.status.st_mode)) {
      target.bExists = true;
      return S_ISREG(target.status.st_mode) && IsWritable(target);
    }
    target.path = LinkDestination(target.path);
    if (target.path.empty()) return false;
  }
  return false;
}

std::string UniqueSuffix() {
  static std::atomic<unsigned> s_counter{0};
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const unsigned long mixed = static_cast<unsigned long>(now.tv_nsec) ^
                              (static_cast<unsigned long>(::getpid()) << 20) ^
                              (s_counter.fetch_add(1) * 2654435761UL);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08lx", mixed & 0xffffffffUL);
  return suffix;
}

// A new file beside finalPath, created exclusively and readable by its owner only until it has its
// final mode, so that a crash never leaves the bytes more readable than the file they replace;
// -1 (errno set) when the directory takes none.
int CreateTemporaryBeside(const std::string& finalPath, std::string& temporaryPath) {
  constexpr int kAttempts = 64;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    temporaryPath = finalPath + UniqueSuffix();
    const int fd =
        ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The process's umask, read without setting it: umask() cannot read it without changing it for a
// moment for every thread. Owner-only when it cannot be read.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  return 077;
}

// The old file's owner and permissions on the new one, or a new file's mode from the umask.
// Ownership is best effort: only root can give a file away.
bool GiveFinalOwnerAndMode(int fd, const CTarget& target) {
  if (!target.bExists) return ::fchmod(fd, 0666 & ~CurrentUmask()) == 0;
  [[maybe_unused]] const int ownerResult = ::fchown(fd, target.status.st_uid, target.status.st_gid);
  return ::fchmod(fd, target.status.st_mode & 07777) == 0;
}

bool FillAndClose(int fd, const CTarget& target, std::string_view bytes) {
  const bool bOk = WriteAll(fd, bytes) && GiveFinalOwnerAndMode(fd, target) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && bOk;
}

// For a writable file in a directory that takes no new file: truncate, write and sync in place.
bool RewriteInPlace(const CTarget& target, std::string_view bytes) {
  const int fd = ::open(target.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool bOk = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && bOk;
}

// Only a refusal of the directory sends the save in place; on a full disk, say, truncating the
// old file would lose it.
bool DirectoryRefused(int error) {
  return error == EACCES || error == EPERM;
}

// Makes the rename itself durable; a failure here loses nothing that was not lost anyway.
void SyncDirectory(const std::string& directory) {
  const int fd =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
  CTarget target;
  if (!ResolveTarget(path, target)) return false;
  std::string temporaryPath;
  const int fd = CreateTemporaryBeside(target.path, temporaryPath);
  if (fd < 0) return target.bExists && DirectoryRefused(errno) && RewriteInPlace(target, bytes);
  if (!FillAndClose(fd, target, bytes) ||
      ::rename(temporaryPath.c_str(), target.path.c_str()) != 0) {
    ::unlink(temporaryPath.c_str());
    return false;
  }
  SyncDirectory(DirectoryOf(target.path));
  return true;
}
