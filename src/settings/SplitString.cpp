/*
 * Walks the text once, ending a piece at each delimiter and at the final NUL.
 */
#include "SplitString.h"

#include <cstring>

int SplitString(std::vector<std::string>& out, const char* text, const char* delimiters,
                bool keepEmpty) {
  out.clear();
  if (text == nullptr) text = "";
  if (delimiters == nullptr) delimiters = "";
  const char* pieceBegin = text;
  for (const char* p = text;; ++p) {
    const bool bEnd = *p == '\0';
    if (!bEnd && std::strchr(delimiters, *p) == nullptr) continue;
    // "a,,b" split at ',' gives 2 pieces, or 3 with keepEmpty.
    if (p != pieceBegin || keepEmpty) out.emplace_back(pieceBegin, p);
    if (bEnd) break;
    pieceBegin = p + 1;
  }
  return static_cast<int>(out.size());
}
