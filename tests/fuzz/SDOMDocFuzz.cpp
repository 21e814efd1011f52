// Feeds arbitrary bytes to SDOMDoc's parser, then looks up what it read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "SDOMDoc.h"

namespace {

// Traps so that the fuzzer records the input as a crash; unlike assert, this also works with
// NDEBUG defined.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SDOMDoc doc;
  const bool bLoaded = doc.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
  // A failed load must leave no sections behind, while a successful one may have none.
  Check(bLoaded || doc.Sections().empty());
  Check((doc.FirstSection() == nullptr) == doc.Sections().empty());
  for (const auto& [name, section] : doc.Sections()) {
    Check(section.m_name == name);
    Check(name.find('\0') == std::string::npos);
    const SDOMSectionRef ref = doc.FindSection(name.c_str());
    // Compares addresses: the lookup must lead to this very element, not to a copy.
    Check(ref.m_pSection == &section && ref.m_pDoc == &doc);
    std::string value;
    for (const SDOMEntry& entry : section.m_entries) {
      Check(!entry.key.empty() && ref.GetValue(entry.key.c_str(), value));
    }
  }
  return 0;
}
