// ReplaceFileContents over the Windows file API. The new file is created beside the old one,
// written, flushed to the disk and moved over it with write-through; the folder's permissions
// are what both files get, as for any file created there.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "FileReplace.h"
#include "WideText.h"

namespace {

struct CHandleCloser {
  HANDLE handle;
  ~CHandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

std::wstring UniqueSuffix() {
  static std::atomic<unsigned> s_counter{0};
  const unsigned long long mixed =
      ::GetTickCount64() ^ (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20) ^
      (s_counter.fetch_add(1) * 2654435761ULL);
  wchar_t suffix[16];
  std::swprintf(suffix, 16, L".%08llx", mixed & 0xffffffffULL);
  return suffix;
}

// A new file beside finalPath, created exclusively; INVALID_HANDLE_VALUE (last error set) when
// the folder takes none.
HANDLE CreateTemporaryBeside(const std::wstring& finalPath, std::wstring& temporaryPath) {
  constexpr int kAttempts = 64;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    temporaryPath = finalPath + UniqueSuffix();
    const HANDLE file = ::CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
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
  CHandleCloser file{::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr)};
  return file.handle != INVALID_HANDLE_VALUE && WriteAllAndFlush(file.handle, bytes);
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

  std::wstring temporaryPath;
  const HANDLE created = CreateTemporaryBeside(target, temporaryPath);
  if (created == INVALID_HANDLE_VALUE) {
    // A folder that refuses new files may still let the file itself be written.
    return bExists && ::GetLastError() == ERROR_ACCESS_DENIED && RewriteInPlace(target, bytes);
  }
  bool bOk;
  {
    CHandleCloser file{created};
    bOk = WriteAllAndFlush(file.handle, bytes);
  }
  bOk = bOk && ::MoveFileExW(temporaryPath.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!bOk) ::DeleteFileW(temporaryPath.c_str());
  return bOk;
}
