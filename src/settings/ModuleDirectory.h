#pragma once

#include <string>

// The running executable's path and directory (the platform's side: ModuleDirectory*.cpp).

// The full path of the running executable, UTF-8; empty when it cannot be read.
std::string ReadExecutablePath();

// The characters that end a directory name in such a path.
#ifdef _WIN32
inline constexpr const char* kDirectorySeparators = "\\/";
#else
inline constexpr const char* kDirectorySeparators = "/";
#endif

// The directory of the running executable, ending with its separator ('/', or '\\' on Windows);
// empty when it cannot be read.
std::string GetModuleDirectory();

// Makes GetModuleDirectory answer directory (an empty string included) instead of the
// executable's directory, so that tests keep their settings files in a directory of their own.
void SetModuleDirectoryForTesting(std::string directory);

// GetModuleDirectory answers the executable's directory again.
void ResetModuleDirectoryForTesting();
