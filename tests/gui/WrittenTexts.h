#pragma once

// Every text the program shows, copied letter for letter from what it is meant to show. The tests
// compare the window with these, never with the program's own constants, so that a slip of a
// character in either shows.
namespace written {

// The window and its controls.
inline constexpr const char* kCaption = "Tarvolo登录客户端";
inline constexpr const char* kStartSearch = "开始查找";
inline constexpr const char* kStopSearch = "暂停分析";
inline constexpr const char* kHelp = "查看帮助";
inline constexpr const char* kTimeoutLabel = "设定超时：";
inline constexpr const char* kMilliseconds = "毫秒";
inline constexpr const char* kHeading = "搜索到的Tarvolo服务器地址 （双击即可访问）";

// The server list.
inline constexpr const char* kAddressColumn = "Tarvolo服务器地址";
inline constexpr const char* kActionColumn = "操作";
inline constexpr const char* kVisitAction = "双击访问Tarvolo服务器";
inline constexpr const char* kSearchingRow = "正在查找...";
inline constexpr const char* kNoServerRow = "没有找到Tarvolo服务器...";

// The log.
inline constexpr const char* kLocalAddress = "当前ip地址是：";
inline constexpr const char* kSearchComplete = "搜索完成";
inline constexpr const char* kSearchInterrupted = "搜索中断";

// Message boxes.
inline constexpr const char* kSocketLayerFailed = "Windows 通信端口初始化失败。";
inline constexpr const char* kNetworkInitFailed = "网络初始化失败";
inline constexpr const char* kNoLocalAddress = "没有找到本地ip地址！";
inline constexpr const char* kSelectHost = "请选择想要打开的主机。";
inline constexpr const char* kOk = "确定";

}  // namespace written
