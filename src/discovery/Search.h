#pragma once

#include <string>
#include <vector>

class CUDP;
class ISearchWindow;

// Texts a search shows.
inline constexpr const char* kSearchingRow = "正在查找...";
inline constexpr const char* kNoServerRow = "没有找到Tarvolo服务器...";
inline constexpr const char* kSearchInterrupted = "搜索中断";
inline constexpr const char* kSearchComplete = "搜索完成";
inline constexpr const char* kNoLocalAddress = "没有找到本地ip地址！";
inline constexpr const char* kLocalAddressLog = "当前ip地址是：";

// One search at a time on the local /24 networks: the node-status sweep on its own thread, then
// PROBE_WORKER_COUNT probe workers, then the completion (list saved, single server opened). Owns
// and joins every thread it starts. Lives as long as the window that shows it.
class CSearch {
 public:
  CSearch(ISearchWindow& window, CUDP& udp);
  ~CSearch();  // Shutdown()
  CSearch(const CSearch&) = delete;
  CSearch& operator=(const CSearch&) = delete;

  // The /24 prefixes to sweep (m_prefixes); set once while the window initialises.
  void SetPrefixes(std::vector<std::string> prefixes);
  const std::vector<std::string>& GetPrefixes() const;

  // UI thread: the start command; shows kNoLocalAddress instead when there is no prefix.
  void OnStartSearch();
  // UI thread: the stop command (sets the stop flag only).
  void OnStopSearch();
  // UI thread: one receive notification of the socket.
  void OnUdpReceive();
  // UI thread: stops the sweep, aborts running probes, cancels the window's pending calls and
  // joins every thread; nothing is saved afterwards. Idempotent.
  void Shutdown();

 private:
  // Members and thread procedures are the implementation's.
};
