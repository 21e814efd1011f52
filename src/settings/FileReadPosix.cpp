#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "FileRead.h"

namespace {

constexpr const char* kNotRegular = "not a regular file";

int Fail(SFileReadFailure* failure, int error, const char* cause = nullptr) {
  if (failure != nullptr) {
    // ENOTDIR: a file stands where a folder of the path should be, so nothing is there either.
    failure->bMissing = error == ENOENT || error == ENOTDIR;
    failure->cause = cause != nullptr ? cause : ErrorText(error);
  }
  return -1;
}

}  // namespace

int OpenRegularFileForReading(const char* path, SFileReadFailure* failure) {
  if (path == nullptr) return Fail(failure, EINVAL);
  // O_NONBLOCK so that opening a FIFO does not wait for a writer.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail(failure, errno);
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return fd;
  const int error = errno;
  const bool bStatted = ::fstat(fd, &status) == 0;
  ::close(fd);
  if (!bStatted) return Fail(failure, error);
  return S_ISDIR(status.st_mode) ? Fail(failure, EISDIR) : Fail(failure, 0, kNotRegular);
}

long ReadFromFile(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

void CloseFile(int fd) {
  ::close(fd);
}

std::string ErrorText(int error) {
  char buffer[256] = "";
  // The GNU strerror_r answers its text, which may or may not be in buffer.
  return ::strerror_r(error, buffer, sizeof buffer);
}
