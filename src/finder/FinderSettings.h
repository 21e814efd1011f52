#pragma once

#include <string>

#include "ConfigStore.h"

// What the finder says about a settings file that could not be read or written: the file and the
// cause, for a line "trevask-find: " + this on standard error.
std::string SettingsFileProblem(const SSettingsFileState& state);
