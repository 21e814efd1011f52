#include "FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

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

// Follows a symbolic link so that the link survives the rename; false when the file there
// cannot be replaced.
bool ResolveTarget(const std::string& path, CTarget& target) {
  target.path = path;
  struct stat linkStatus {};
  if (::lstat(path.c_str(), &linkStatus) != 0) return errno == ENOENT;
  if (S_ISLNK(linkStatus.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return false;
    target.path = resolved;
  }
  if (::stat(target.path.c_str(), &target.status) != 0) return false;
  target.bExists = true;
  return S_ISREG(target.status.st_mode) && IsWritable(target);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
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

// A new file beside finalPath, created exclusively; -1 when the directory takes none.
int CreateTemporaryBeside(const std::string& finalPath, std::string& temporaryPath) {
  constexpr int kAttempts = 64;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    temporaryPath = finalPath + UniqueSuffix();
    const int fd =
        ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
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

// The old file's owner and permissions on the new one. Ownership is best effort: only root
// can give a file away.
bool CopyOwnerAndMode(int fd, const CTarget& target) {
  if (!target.bExists) return true;
  [[maybe_unused]] const int ownerResult = ::fchown(fd, target.status.st_uid, target.status.st_gid);
  return ::fchmod(fd, target.status.st_mode & 07777) == 0;
}

bool FillAndClose(int fd, const CTarget& target, std::string_view bytes) {
  const bool bOk = WriteAll(fd, bytes) && CopyOwnerAndMode(fd, target) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && bOk;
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
  if (fd < 0) return false;
  if (!FillAndClose(fd, target, bytes) ||
      ::rename(temporaryPath.c_str(), target.path.c_str()) != 0) {
    ::unlink(temporaryPath.c_str());
    return false;
  }
  SyncDirectory(DirectoryOf(target.path));
  return true;
}
