#include "CaretEscapes.h"

namespace {

// The character that "^" followed by next stands for; 0 when that pair is no escape.
char DecodedCaretPair(char next) {
  switch (next) {
    case 'J':
      return '\n';
    case 'M':
      return '\r';
    case '^':
      return '^';
    default:
      return 0;
  }
}

}  // namespace

std::string& DecodeCaretEscapes(std::string& value) {
  // One pass with a separate write position: each escape shrinks the string by one.
  std::size_t write = 0;
  for (std::size_t read = 0; read < value.size(); ++read, ++write) {
    char decoded = 0;
    if (value[read] == '^' && read + 1 < value.size()) decoded = DecodedCaretPair(value[read + 1]);
    if (decoded != 0) {
      value[write] = decoded;
      ++read;
    } else {
      value[write] = value[read];
    }
  }
  value.resize(write);
  return value;
}
