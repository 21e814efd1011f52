#pragma once

// Address of the product's help page (an HTTP URL whose path is /help/fireware.html); chosen when
// the program is built.
extern const char* const HelpPageUrl;
