#pragma once

#include <string>

// Decodes in place ^J to LF, ^M to CR and ^^ to ^, left to right; a produced character is not
// scanned again. Any other caret is left alone. Returns value.
std::string& DecodeCaretEscapes(std::string& value);
