#pragma once

#include <string>
#include <string_view>

// Text between the program's UTF-8 and the Windows API's UTF-16. Invalid input comes out with
// replacement characters; an empty result means empty input or a failed conversion.
std::wstring ToWide(std::string_view utf8);
std::string ToUtf8(std::wstring_view wide);
