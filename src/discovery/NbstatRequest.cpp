#include "NbstatRequest.h"

#include <algorithm>
#include <iterator>

const unsigned char g_nbstatRequest[kNbstatRequestSize] = {
    // header: id 0, flags 0x0010 (broadcast), one question, no other records
    0x00, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // the first-level encoded wildcard name: '*' gives "CK", each of its 15 zero bytes "AA"
    0x20, 'C', 'K',                                    //
    'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',  //
    'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',  //
    'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',  //
    0x00,                                              // no scope
    // type NBSTAT, class IN
    0x00, 0x21, 0x00, 0x01};

std::array<unsigned char, kNbstatRequestSize> NbstatRequestWithId(std::uint16_t id) {
  std::array<unsigned char, kNbstatRequestSize> request{};
  std::copy(std::begin(g_nbstatRequest), std::end(g_nbstatRequest), request.begin());
  request[0] = static_cast<unsigned char>(id >> 8);
  request[1] = static_cast<unsigned char>(id & 0xFF);
  return request;
}
