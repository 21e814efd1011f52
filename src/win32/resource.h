// Resource ids of the program: the main window's template and controls, the icon and the strings.
// Read by the resource compiler as well, so plain #defines only.
#pragma once

#define IDD_TREVASK_DIALOG 102
#define IDS_SOCKETS_INIT_FAILED 103
#define IDR_MAINFRAME 128

#define IDC_START_SEARCH 1000
#define IDC_LOG 1001
#define IDC_IP_START 1003
#define IDC_SERVER_LIST 1007
#define IDC_IP_END 1008
#define IDC_STOP_SEARCH 1009
#define IDC_HELP_PAGE 1010
#define IDC_TIMEOUT_EDIT 1012
#define IDC_TIMEOUT_SPIN 1013
#define IDC_SEARCH_PROGRESS 1014

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
