/*
 * Supplies the address OnHelpPage opens, fixed at compile time by a macro.
 */
#include "WindowSettings.h"

const char* const HelpPageUrl = TREVASK_HELP_PAGE_URL;
