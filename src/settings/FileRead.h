#pragma once

#include <cstddef>

// Reading a file through the platform's descriptors.

// A descriptor for reading the regular file at path (UTF-8), or -1. Anything else (a directory,
// a FIFO, a device) counts as unreadable: reading it would fail, block or never end.
int OpenRegularFileForReading(const char* path);
// Reads up to size bytes: their count, 0 at the end of the file, -1 on an error.
long ReadFromFile(int fd, char* buffer, std::size_t size);
void CloseFile(int fd);
