#include "NodeStatus.h"

#include <cstdint>

namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::uint16_t kResponseFlag = 0x8000;
constexpr std::uint16_t kNbstatType = 0x0021;
constexpr std::size_t kNameEntrySize = 18;  // 15 characters, the suffix, two bytes of flags
constexpr std::size_t kNameLength = 15;
constexpr unsigned char kWorkstationSuffix = 0x00;
constexpr std::uint16_t kGroupFlag = 0x8000;
constexpr std::size_t kMacSize = 6;
// A domain name's labels never go beyond 255 bytes; more is a lie.
constexpr std::size_t kMostNameBytes = 255;

// Bounds-checked reads over the datagram.
class CReader {
 public:
  CReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}
  // Subtracting cannot wrap, because m_pos only moves after a successful check and so never passes
  // m_size; adding count to m_pos could overflow.
  bool Has(std::size_t count) const { return count <= m_size - m_pos; }
  bool Skip(std::size_t count) {
    if (!Has(count)) return false;
    m_pos += count;
    return true;
  }
  bool U8(unsigned& value) {
    if (!Has(1)) return false;
    value = m_data[m_pos++];
    return true;
  }
  bool U16(std::uint16_t& value) {
    if (!Has(2)) return false;
    // Network byte order: the bytes 0x00 0x21 give 0x0021.
    value = static_cast<std::uint16_t>((m_data[m_pos] << 8) | m_data[m_pos + 1]);
    m_pos += 2;
    return true;
  }
  const unsigned char* Here() const { return m_data + m_pos; }

 private:
  const unsigned char* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

// The record's name: labels up to the empty one, or a pointer that ends it.
bool SkipName(CReader& reader) {
  std::size_t total = 0;
  while (true) {
    unsigned length = 0;
    if (!reader.U8(length)) return false;
    if (length == 0) return true;
    // Both top bits set mark a two-byte compression pointer. Its second byte is skipped and the
    // target is not followed, so a pointer loop cannot trap the reader.
    if ((length & 0xC0) == 0xC0) return reader.Skip(1);
    if ((length & 0xC0) != 0) return false;
    // Counts the length byte too: a 32-character label adds 33.
    total += length + 1;
    if (total > kMostNameBytes || !reader.Skip(length)) return false;
  }
}

std::string TrimmedName(const unsigned char* entry) {
  std::size_t length = kNameLength;
  while (length > 0 && (entry[length - 1] == ' ' || entry[length - 1] == '\0')) --length;
  return std::string(reinterpret_cast<const char*>(entry), length);
}

std::string FormatMac(const unsigned char* mac) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  bool allZero = true;
  for (std::size_t i = 0; i < kMacSize; ++i) {
    if (i > 0) text += ':';
    text += kHex[mac[i] >> 4];
    text += kHex[mac[i] & 0x0F];
    allZero = allZero && mac[i] == 0;
  }
  // The flag is gathered over all six bytes, so one nonzero byte is enough to keep the text.
  return allZero ? std::string() : text;
}

}  // namespace

namespace {

// The header and the first answer of a node-status response: its transaction id, and a reader
// over its record's data. False for anything else.
bool ReadNbstatAnswer(const unsigned char* data, std::size_t size, std::uint16_t& id,
                      CReader& recordData) {
  if (data == nullptr) return false;
  CReader reader(data, size);
  std::uint16_t flags = 0, questions = 0, answers = 0;
  if (!reader.U16(id) || !reader.U16(flags) || !reader.U16(questions) || !reader.U16(answers) ||
      !reader.Skip(kHeaderSize - 8))
    return false;
  if ((flags & kResponseFlag) == 0 || answers == 0) return false;
  std::uint16_t type = 0, recordClass = 0, dataLength = 0;
  if (!SkipName(reader) || !reader.U16(type) || !reader.U16(recordClass) || !reader.Skip(4) ||
      !reader.U16(dataLength))
    return false;
  if (type != kNbstatType || !reader.Has(dataLength)) return false;
  recordData = CReader(reader.Here(), dataLength);
  return true;
}

}  // namespace

SHostIdentity ParseNodeStatusResponse(const unsigned char* data, std::size_t size) {
  std::uint16_t id = 0;
  CReader record(nullptr, 0);
  if (!ReadNbstatAnswer(data, size, id, record)) return {};
  unsigned count = 0;
  if (!record.U8(count) || !record.Has(count * kNameEntrySize)) return {};
  SHostIdentity identity;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* entry = record.Here();
    record.Skip(kNameEntrySize);
    const std::uint16_t nameFlags = static_cast<std::uint16_t>((entry[16] << 8) | entry[17]);
    if (identity.name.empty() && entry[kNameLength] == kWorkstationSuffix &&
        (nameFlags & kGroupFlag) == 0)
      identity.name = TrimmedName(entry);
  }
  if (record.Has(kMacSize)) identity.mac = FormatMac(record.Here());
  return identity;
}

bool ReadNodeStatusResponseId(const unsigned char* data, std::size_t size, std::uint16_t& id) {
  CReader record(nullptr, 0);
  return ReadNbstatAnswer(data, size, id, record);
}
