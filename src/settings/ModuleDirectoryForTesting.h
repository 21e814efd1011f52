#pragma once

#include <string>

// Makes GetModuleDirectory answer directory (an empty string included) instead of the
// executable's directory, so that tests keep their settings files in a directory of their own.
void SetModuleDirectoryForTesting(std::string directory);

// GetModuleDirectory answers the executable's directory again.
void ResetModuleDirectoryForTesting();
