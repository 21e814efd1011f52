#pragma once

#include <string>
#include <string_view>

// The core speaks UTF-8, Windows speaks UTF-16: texts are converted where they cross into the
// wide API. Invalid UTF-8 becomes U+FFFD, an unpaired surrogate likewise.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
