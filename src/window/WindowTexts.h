// Every text the program shows, UTF-8, as the user reads it. Plain macros as well, so that the
// Windows resource script takes its template's and string table's texts from here.
#pragma once

#define TREVASK_TEXT_CAPTION "Tarvolo登录客户端"
#define TREVASK_TEXT_LIST_HEADING "搜索到的Tarvolo服务器地址 （双击即可访问）"
#define TREVASK_TEXT_START_SEARCH "开始查找"
#define TREVASK_TEXT_STOP_SEARCH "暂停分析"
#define TREVASK_TEXT_HELP "查看帮助"
#define TREVASK_TEXT_TIMEOUT_LABEL "设定超时："
#define TREVASK_TEXT_MILLISECONDS "毫秒"
#define TREVASK_TEXT_SOCKET_LAYER_FAILED "Windows 通信端口初始化失败。"

#ifndef RC_INVOKED

// The window and its controls.
inline constexpr const char* kDialogCaption = TREVASK_TEXT_CAPTION;
inline constexpr const char* kListHeading = TREVASK_TEXT_LIST_HEADING;
inline constexpr const char* kStartSearchButton = TREVASK_TEXT_START_SEARCH;
inline constexpr const char* kStopSearchButton = TREVASK_TEXT_STOP_SEARCH;
inline constexpr const char* kHelpButton = TREVASK_TEXT_HELP;
inline constexpr const char* kTimeoutLabel = TREVASK_TEXT_TIMEOUT_LABEL;
inline constexpr const char* kMillisecondsLabel = TREVASK_TEXT_MILLISECONDS;

// The server list: its columns, the action of a server found, and its two status rows.
inline constexpr const char* kAddressColumn = "Tarvolo服务器地址";
inline constexpr const char* kActionColumn = "操作";
inline constexpr const char* kVisitAction = "双击访问Tarvolo服务器";
inline constexpr const char* kSearchingRow = "正在查找...";
inline constexpr const char* kNoServerRow = "没有找到Tarvolo服务器...";

// The log.
inline constexpr const char* kLocalAddressLog = "当前ip地址是：";
inline constexpr const char* kSearchInterrupted = "搜索中断";
inline constexpr const char* kSearchComplete = "搜索完成";

// Message boxes.
inline constexpr const char* kSocketLayerFailed = TREVASK_TEXT_SOCKET_LAYER_FAILED;
inline constexpr const char* kNetworkInitFailed = "网络初始化失败";
inline constexpr const char* kNoLocalAddress = "没有找到本地ip地址！";
inline constexpr const char* kSelectHostFirst = "请选择想要打开的主机。";
// The one button of a message box, as a Chinese system names it.
inline constexpr const char* kMessageBoxOk = "确定";

// The one line on standard error when the user's conf.dat cannot be read (missing included).
inline constexpr const char* kSettingsParseError = "[SDOMDoc]: Parse Error.";

#endif
