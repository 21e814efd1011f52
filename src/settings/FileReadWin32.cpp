/*
 * Opens, reads and closes files through the C runtime's descriptors, with UTF-8 paths widened
 * first. Failed opens go through Fail, which fills the caller's record, if any, and yields -1. A
 * descriptor that passes the regular-file check belongs to the caller, who reads it and then
 * closes it.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "FileRead.h"
#include "WideText.h"

namespace {

constexpr const char* kNotRegular = "not a regular file";

// A given cause replaces the system's text, as for error 0, which describes no failure.
int Fail(SFileReadFailure* failure, int error, const char* cause = nullptr) {
  if (failure != nullptr) {
    failure->bMissing = error == ENOENT;
    failure->cause = cause != nullptr ? cause : ErrorText(error);
  }
  return -1;
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a failed query would pass
  // as a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

int OpenRegularFileForReading(const char* path, SFileReadFailure* failure) {
  if (path == nullptr) return Fail(failure, EINVAL);
  const std::wstring widePath = ToWide(path);
  if (widePath.empty()) return Fail(failure, ENOENT);
  // Binary: the bytes as they are, CR LF included; not inherited by the processes we start.
  const int fd = ::_wopen(widePath.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    // Windows refuses to open a folder as a file with "access denied"; say what it is.
    const int error = errno;
    return IsDirectory(widePath) ? Fail(failure, EISDIR) : Fail(failure, error);
  }
  struct _stat64 status {};
  if (::_fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG) return fd;
  ::_close(fd);
  return (status.st_mode & _S_IFMT) == _S_IFDIR ? Fail(failure, EISDIR)
                                                : Fail(failure, 0, kNotRegular);
}

long ReadFromFile(int fd, char* buffer, std::size_t size) {
  // _read takes at most INT_MAX bytes, so a larger request comes back short and the caller must
  // read on.
  const unsigned int chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
  return ::_read(fd, buffer, chunk);
}

void CloseFile(int fd) {
  ::_close(fd);
}

std::string ErrorText(int error) {
  char buffer[256] = "";
  if (::strerror_s(buffer, sizeof buffer, error) != 0) return "error " + std::to_string(error);
  return buffer;
}
