// The node-status answer read for the host's name and MAC address: bytes from the LAN, read
// within the datagram whatever its counts claim.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "NodeStatus.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct SName {
  std::string name;  // up to 15 characters
  unsigned char suffix;
  bool group;
};

void Put16(Bytes& bytes, unsigned value) {
  bytes.push_back(static_cast<unsigned char>(value >> 8));
  bytes.push_back(static_cast<unsigned char>(value & 0xFF));
}

// A node-status response as a host sends it: the header, the wildcard name encoded, the NBSTAT
// record, its names and the statistics that begin with the MAC address.
Bytes Response(const std::vector<SName>& names, const Bytes& mac,
               std::size_t statisticsAfterMac = 40) {
  Bytes rdata{static_cast<unsigned char>(names.size())};
  for (const SName& entry : names) {
    std::string padded = entry.name;
    padded.resize(15, ' ');
    rdata.insert(rdata.end(), padded.begin(), padded.end());
    rdata.push_back(entry.suffix);
    Put16(rdata, entry.group ? 0x8400 : 0x0400);
  }
  rdata.insert(rdata.end(), mac.begin(), mac.end());
  rdata.insert(rdata.end(), statisticsAfterMac, 0);

  Bytes bytes;
  Put16(bytes, 0);       // transaction id
  Put16(bytes, 0x8400);  // response, authoritative
  Put16(bytes, 0);       // no question
  Put16(bytes, 1);       // one answer
  Put16(bytes, 0);
  Put16(bytes, 0);
  bytes.push_back(0x20);
  const std::string encoded = "CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
  bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  bytes.push_back(0);
  Put16(bytes, 0x0021);             // NBSTAT
  Put16(bytes, 0x0001);             // IN
  bytes.insert(bytes.end(), 4, 0);  // TTL
  Put16(bytes, static_cast<unsigned>(rdata.size()));
  bytes.insert(bytes.end(), rdata.begin(), rdata.end());
  return bytes;
}

const Bytes kMac = {0x52, 0x54, 0x00, 0x12, 0x34, 0xAB};
const std::vector<SName> kSambaNames = {
    {"WORKGROUP", 0x00, true}, {"TARVOLO-01", 0x00, false}, {"TARVOLO-01", 0x20, false}};

// Offsets into Response(kSambaNames, kMac): where its counts and record type sit.
constexpr std::size_t kFlagsAt = 2;
constexpr std::size_t kAnswerCountAt = 6;
constexpr std::size_t kTypeAt = 12 + 34;
constexpr std::size_t kDataLengthAt = kTypeAt + 8;
constexpr std::size_t kNameCountAt = kDataLengthAt + 2;

Bytes With(Bytes bytes, std::size_t at, std::initializer_list<unsigned char> patch) {
  for (const unsigned char byte : patch) bytes.at(at++) = byte;
  return bytes;
}

Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(NodeStatusTest, AnswersAsATable) {
  const Bytes good = Response(kSambaNames, kMac);
  const struct {
    const char* name;
    Bytes bytes;
    SHostIdentity expected;
  } cases[] = {
      {"well-formed: the unique workstation name, not the group",
       good,
       {"TARVOLO-01", "52:54:00:12:34:ab"}},
      {"all-zero MAC: not carried", Response(kSambaNames, Bytes(6, 0)), {"TARVOLO-01", ""}},
      {"no names", Response({}, kMac), {"", "52:54:00:12:34:ab"}},
      {"group names only",
       Response({{"WORKGROUP", 0x00, true}, {"WORKGROUP", 0x1E, true}}, kMac),
       {"", "52:54:00:12:34:ab"}},
      {"server name only, no workstation name",
       Response({{"FILES", 0x20, false}}, kMac),
       {"", "52:54:00:12:34:ab"}},
      {"names but no statistics",
       Cut(Response(kSambaNames, {}, 0), good.size() - 46),
       {"TARVOLO-01", ""}},
      {"the request, not an answer", With(good, kFlagsAt, {0x00, 0x10}), {}},
      {"no answer record", With(good, kAnswerCountAt, {0, 0}), {}},
      {"another record type", With(good, kTypeAt, {0x00, 0x20}), {}},
      {"record longer than the datagram", With(good, kDataLengthAt, {0x01, 0x00}), {}},
      {"more names than the record holds", With(good, kNameCountAt, {200}), {}},
      {"truncated in the header", Cut(good, 7), {}},
      {"truncated in the name", Cut(good, 30), {}},
      {"truncated in the names", Cut(good, kNameCountAt + 20), {}},
      {"empty", {}, {}},
      {"junk", Bytes(50, 0xFF), {}},
      {"a name label that claims more than is there", With(good, 12, {0x3F}), {}},
      {"a name pointer",
       [] {
         Bytes bytes = Response(kSambaNames, kMac);
         // The encoded name replaced by a pointer to offset 12.
         bytes.erase(bytes.begin() + 12, bytes.begin() + 12 + 34);
         bytes.insert(bytes.begin() + 12, {0xC0, 0x0C});
         return bytes;
       }(),
       {"TARVOLO-01", "52:54:00:12:34:ab"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseNodeStatusResponse(c.bytes.data(), c.bytes.size()), c.expected) << c.name;
  }
  EXPECT_EQ(ParseNodeStatusResponse(nullptr, 10), SHostIdentity{});
}

// Every cut of a good answer, and every byte of it set to every value in turn, is read within the
// datagram: run under the address sanitizer, any read past it fails.
TEST(NodeStatusTest, NoCutOrChangedByteReadsPastTheDatagram) {
  const Bytes good = Response(kSambaNames, kMac);
  for (std::size_t size = 0; size <= good.size(); ++size) {
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    const std::vector<unsigned char> exact(cut);  // its own allocation, exactly size bytes
    ParseNodeStatusResponse(exact.data(), exact.size());
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    Bytes changed = good;
    for (unsigned value = 0; value < 256; ++value) {
      changed[at] = static_cast<unsigned char>(value);
      ParseNodeStatusResponse(changed.data(), changed.size());
    }
  }
}

}  // namespace
