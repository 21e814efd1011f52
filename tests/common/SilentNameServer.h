#pragma once

#include <string>

#include "TestSockets.h"

// A name server on 127.0.0.1:53 that reads every query and never answers, and an
// /etc/resolv.conf naming it that a thread can put in place for itself (a private mount
// namespace). Only inside a network namespace of the caller's own.
class CSilentNameServer {
 public:
  CSilentNameServer() = default;
  ~CSilentNameServer();
  CSilentNameServer(const CSilentNameServer&) = delete;
  CSilentNameServer& operator=(const CSilentNameServer&) = delete;

  // Binds the socket and writes the resolv.conf; false when either fails.
  bool Start();
  // Gives the calling thread a mount namespace of its own in which /etc/resolv.conf names this
  // server; threads it starts afterwards inherit it. False when that fails (it needs root).
  bool UseOnThisThread() const;
  // The queries received so far (and not yet counted).
  int QueriesReceived() const;

 private:
  NativeSocket m_socket = kNoSocket;
  std::string m_resolvConf;
};
