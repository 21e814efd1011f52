#pragma once

#include <string>

// Remove the trailing, respectively leading, run of spaces and tabs; nothing else is a blank.
void TrimBlanksRight(std::string& s);
void TrimBlanksLeft(std::string& s);
