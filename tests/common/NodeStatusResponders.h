#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestSockets.h"

// Stand-ins for the NetBIOS name services of the swept hosts, on Linux and on Windows: UDP
// sockets on address:137, served by one thread, each answering whoever asked in its own way.
class CNodeStatusResponders {
 public:
  enum class EAnswer {
    kNodeStatus,  // a node-status response
    kGarbage,     // a few bytes that are no NetBIOS message at all
    kOversized,   // 600 bytes: more than the search's receive buffer
    kTwice,       // the node-status response, sent two times in a row
    kFlood,       // the node-status response, sent 2000 times in a row
    kSilent,      // reads the request and answers nothing
  };

  CNodeStatusResponders() = default;
  ~CNodeStatusResponders();  // stops and joins
  CNodeStatusResponders(const CNodeStatusResponders&) = delete;
  CNodeStatusResponders& operator=(const CNodeStatusResponders&) = delete;

  // Before Start. False when address:137 cannot be bound.
  bool Add(const std::string& address, EAnswer answer);
  bool Start();
  // Requests that address has received so far.
  int RequestsTo(const std::string& address) const;

 private:
  struct Responder {
    std::string address;
    EAnswer answer;
    NativeSocket socket;
  };
  void Serve();
  void Answer(const Responder& responder);

  std::vector<Responder> m_responders;  // in the order added: served in that order
  std::unique_ptr<CWaitableFlag> m_stop;
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::map<std::string, int> m_requests;
};
