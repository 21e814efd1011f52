#pragma once

#include <cstddef>
#include <string>

// Reading a file through the platform's descriptors.

// Why a file could not be opened or read.
struct SFileReadFailure {
  bool bMissing = false;  // nothing at the path (or a folder on the way is missing)
  std::string cause;      // the system's text for it, such as "Permission denied"
};

// A descriptor for reading the regular file at path (UTF-8), or -1, with the reason in failure
// when one is given. Anything else (a directory, a FIFO, a device) counts as unreadable: reading
// it would fail, block or never end.
int OpenRegularFileForReading(const char* path, SFileReadFailure* failure = nullptr);
// Reads up to size bytes: their count, 0 at the end of the file, -1 on an error (errno set).
long ReadFromFile(int fd, char* buffer, std::size_t size);
void CloseFile(int fd);

// The system's text for an error number.
std::string ErrorText(int error);
