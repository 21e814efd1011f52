/*
 * Trims strings in place at either end.
 */
#include "TrimBlanks.h"

namespace {
constexpr const char* kBlanks = " \t";
}

void TrimBlanksRight(std::string& s) {
  const std::size_t last = s.find_last_not_of(kBlanks);
  s.erase(last == std::string::npos ? 0 : last + 1);
}

void TrimBlanksLeft(std::string& s) {
  // With only blanks, npos as the count erases everything.
  s.erase(0, s.find_first_not_of(kBlanks));
}
