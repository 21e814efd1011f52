#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <climits>

#include "FileRead.h"
#include "WideText.h"

int OpenRegularFileForReading(const char* path) {
  if (path == nullptr) return -1;
  const std::wstring widePath = ToWide(path);
  if (widePath.empty()) return -1;
  // Binary: the bytes as they are, CR LF included; not inherited by the processes we start.
  const int fd = ::_wopen(widePath.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return -1;
  struct _stat64 status {};
  if (::_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
    ::_close(fd);
    return -1;
  }
  return fd;
}

long ReadFromFile(int fd, char* buffer, std::size_t size) {
  const unsigned int chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
  return ::_read(fd, buffer, chunk);
}

void CloseFile(int fd) {
  ::_close(fd);
}
