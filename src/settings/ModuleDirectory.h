#pragma once

#include <string>

// The directory of the running executable, ending with its separator ('/', or '\\' on Windows);
// empty when it cannot be read.
// (ModuleDirectoryForTesting.h lets tests put another directory in its place.)
std::string GetModuleDirectory();
