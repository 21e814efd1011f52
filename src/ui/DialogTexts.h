/*
 * Holds the main window's fixed wording as narrow UTF-8 literals; the Qt dialog decodes its labels
 * with QString::fromUtf8, so this source has to stay UTF-8.
 */
#pragma once

// Texts of the main window that no other layer shows.
inline constexpr const char* kDialogCaption = "Tarvolo登录客户端";
inline constexpr const char* kListHeading = "搜索到的Tarvolo服务器地址 （双击即可访问）";
inline constexpr const char* kAddressColumn = "Tarvolo服务器地址";
inline constexpr const char* kActionColumn = "操作";
// OnServerFound writes this into column 1 of the row it has just inserted.
inline constexpr const char* kVisitAction = "双击访问Tarvolo服务器";
inline constexpr const char* kSelectHostFirst = "请选择想要打开的主机。";
inline constexpr const char* kNetworkInitFailed = "网络初始化失败";
inline constexpr const char* kStartSearchButton = "开始查找";
inline constexpr const char* kStopSearchButton = "暂停分析";
inline constexpr const char* kHelpButton = "查看帮助";
inline constexpr const char* kTimeoutLabel = "设定超时：";
inline constexpr const char* kMillisecondsLabel = "毫秒";
