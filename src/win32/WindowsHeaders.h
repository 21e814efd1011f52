#pragma once

// The Windows headers this front end uses, in the order they need: the socket header before the
// rest, the common controls after the base types.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
// clang-format on
