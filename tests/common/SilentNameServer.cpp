/*
 * Binds a datagram socket on the DNS port that is read only for counting, and mounts a temporary
 * resolv.conf over the system's for the calling thread. Start must come before UseOnThisThread,
 * which mounts the file it wrote.
 */
#include "SilentNameServer.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

CSilentNameServer::~CSilentNameServer() {
  if (m_socket != kNoSocket) CloseSocket(m_socket);
  if (!m_resolvConf.empty()) unlink(m_resolvConf.c_str());
}

bool CSilentNameServer::Start() {
  m_socket = BindDatagramSocket("127.0.0.1", 53);
  if (m_socket == kNoSocket) return false;
  char path[] = "/tmp/trevask-resolv-XXXXXX";
  const int file = mkstemp(path);
  if (file < 0) return false;
  m_resolvConf = path;
  const std::string text = "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n";
  const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(file);
  return written;
}

bool CSilentNameServer::UseOnThisThread() const {
  // The mounts are made private first, or the bind mount could propagate out of the new namespace.
  return !m_resolvConf.empty() && unshare(CLONE_FS | CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(m_resolvConf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
}

// Drains the socket's queue, so each query is counted once; the cap keeps the loop finite.
int CSilentNameServer::QueriesReceived() const {
  int queries = 0;
  char datagram[512];
  while (queries < 100000 && ReceiveSome(m_socket, datagram, sizeof datagram) >= 0) ++queries;
  return queries;
}
