#pragma once

#include <string>

// Makes GetModuleDirectory answer directory (an empty string included) instead of the
// executable's directory, so that tests keep their settings files in a directory of their own.
void SetModuleDirectoryForTesting(std::string directory);

// GetModuleDirectory answers the executable's directory again.
void ResetModuleDirectoryForTesting();

// Makes the settings rule take directory (ending with '/') as the install directory of the
// executable, so that a test can act as an installed copy; an empty string restores the
// configured one.
void SetInstalledDirectoryForTesting(std::string directory);
