#pragma once

#include <string>

// directory with '/' at its end, added when missing (also to an empty one).
inline std::string WithSlash(std::string directory) {
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}
