// ReplaceFileContents over the Windows file API. The new file is created beside the old one,
// written, flushed to the disk and moved over it with write-through; the folder's permissions
// are what both files get, as for any file created there.
//
// Another program that holds the file open for a moment (an indexer, a virus scanner, an editor
// reading it) makes the move fail with a sharing violation: each step that can meet one is tried
// again for about a second before the save gives up. The new file always has the same name, so a
// save that failed, or a process that died half-way, leaves at most that one file behind, and the
// next save takes it over.
#include <windows.h>

#include <functional>

#include "FileReplace.h"
#include "FileReplaceForTesting.h"
#include "WideText.h"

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
