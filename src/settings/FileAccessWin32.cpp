// The settings' file calls over the Windows file API: a file read through a wide path as a C
// runtime descriptor, and ReplaceFileContents. The new file is created beside the old one,
// written, flushed to the disk and moved over it with write-through; the folder's permissions
// are what both files get, as for any file created there.
//
// Another program that holds the file open for a moment (an indexer, a virus scanner, an editor
// reading it) makes the move fail with a sharing violation: each step that can meet one is tried
// again for about a second before the save gives up. The new file always has the same name, so a
// save that failed, or a process that died half-way, leaves at most that one file behind, and the
// next save takes it over.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>

#include "FileAccess.h"
#include "WideText.h"

namespace {

using EState = SFileState::EState;

std::string ErrorText(int error) {
  char buffer[256] = "";
  if (::strerror_s(buffer, sizeof buffer, error) != 0) return "error " + std::to_string(error);
  return buffer;
}

int FailToOpen(SFileState& state, int error, const char* cause = nullptr) {
  state.state = error == ENOENT ? EState::kMissing : EState::kUnreadable;
  state.cause = cause != nullptr ? cause : ErrorText(error);
  return -1;
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

int OpenRegularFileForReading(const char* path, SFileState& state) {
  state = SFileState{};
  if (path == nullptr) return FailToOpen(state, EINVAL);
  state.path = path;
  const std::wstring widePath = ToWide(path);
  if (widePath.empty()) return FailToOpen(state, ENOENT);
  // Binary: the bytes as they are, CR LF included; not inherited by the processes we start.
  const int fd = ::_wopen(widePath.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    // Windows refuses to open a folder as a file with "access denied"; say what it is.
    const int error = errno;
    return IsDirectory(widePath) ? FailToOpen(state, EISDIR) : FailToOpen(state, error);
  }
  struct _stat64 status {};
  if (::_fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG) return fd;
  ::_close(fd);
  return (status.st_mode & _S_IFMT) == _S_IFDIR ? FailToOpen(state, EISDIR)
                                                : FailToOpen(state, 0, "not a regular file");
}

long ReadFromFile(int fd, char* buffer, std::size_t size, SFileState& state) {
  const unsigned int chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
  const int n = ::_read(fd, buffer, chunk);
  if (n < 0) {
    const int error = errno;
    state.state = EState::kUnreadable;
    state.cause = ErrorText(error);
  }
  return n;
}

void CloseFile(int fd) {
  ::_close(fd);
}

namespace {

// Ten pauses of 100 ms: long enough for a scanner to let go, short enough for a window that waits.
constexpr int kBusyAttempts = 11;
constexpr DWORD kBusyPauseMs = 100;
constexpr const wchar_t* kNewFileSuffix = L".tmp";

struct CHandleCloser {
  HANDLE handle;
  ~CHandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

BusyPause& ReplacementPause() {
  static BusyPause s_pause;
  return s_pause;
}

void PauseWhileBusy() {
  if (ReplacementPause()) {
    ReplacementPause()();
    return;
  }
  ::Sleep(kBusyPauseMs);
}

// Which failures another program's open handle explains. Opening a file it holds gives a sharing
// violation; replacing a file it holds without delete sharing is refused as access denied, which
// for an open means the folder or the file refuses us for good.
enum class EStep { Open, Replace };

bool IsBusy(EStep step, DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         (step == EStep::Replace && error == ERROR_ACCESS_DENIED);
}

// Runs attempt until it succeeds, fails for a reason other than another program's handle, or the
// attempts run out; the last error is the attempt's.
bool RetryWhileBusy(EStep step, const std::function<bool()>& attempt) {
  for (int count = 1;; ++count) {
    if (attempt()) return true;
    const DWORD error = ::GetLastError();
    if (count == kBusyAttempts || !IsBusy(step, error)) {
      ::SetLastError(error);
      return false;
    }
    PauseWhileBusy();
  }
}

// Made anew, or taken over from a save that failed; a read-only file of that name is refused.
HANDLE CreateNewFile(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAllAndFlush(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return ::FlushFileBuffers(file) != 0;
}

bool RewriteInPlace(const std::wstring& path, std::string_view bytes) {
  HANDLE opened = INVALID_HANDLE_VALUE;
  const bool bOpened = RetryWhileBusy(EStep::Open, [&] {
    opened = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return opened != INVALID_HANDLE_VALUE;
  });
  CHandleCloser file{opened};
  return bOpened && WriteAllAndFlush(file.handle, bytes);
}

bool WriteNewFile(const std::wstring& newPath, std::string_view bytes) {
  CHandleCloser file{INVALID_HANDLE_VALUE};
  const bool bCreated = RetryWhileBusy(EStep::Open, [&] {
    file.handle = CreateNewFile(newPath);
    return file.handle != INVALID_HANDLE_VALUE;
  });
  return bCreated && WriteAllAndFlush(file.handle, bytes);
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
  const std::wstring target = ToWide(path);
  if (target.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  const bool bExists = attributes != INVALID_FILE_ATTRIBUTES;
  constexpr DWORD kNotAPlainFile =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
  if (bExists && (attributes & (kNotAPlainFile | FILE_ATTRIBUTE_READONLY)) != 0) return false;

  const std::wstring newPath = target + kNewFileSuffix;
  if (!WriteNewFile(newPath, bytes)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(newPath.c_str());
    // A folder that refuses new files may still let the file itself be written.
    return bExists && error == ERROR_ACCESS_DENIED && RewriteInPlace(target, bytes);
  }
  const bool bMoved = RetryWhileBusy(EStep::Replace, [&] {
    return ::MoveFileExW(newPath.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
  if (!bMoved) ::DeleteFileW(newPath.c_str());
  return bMoved;
}

void SetBusyPauseForTesting(BusyPause pause) {
  ReplacementPause() = std::move(pause);
}
