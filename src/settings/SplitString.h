#pragma once

#include <string>
#include <vector>

// Replaces out with the pieces of text between delimiter characters; empty pieces are kept only
// when keepEmpty. Returns out.size().
int SplitString(std::vector<std::string>& out, const char* text, const char* delimiters,
                bool keepEmpty);
