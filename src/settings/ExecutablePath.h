#pragma once

#include <string>

// The full path of the running executable, UTF-8; empty when it cannot be read.
std::string ReadExecutablePath();

// The characters that end a directory name in such a path.
#ifdef _WIN32
inline constexpr const char* kDirectorySeparators = "\\/";
#else
inline constexpr const char* kDirectorySeparators = "/";
#endif
