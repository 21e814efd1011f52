// Feeds arbitrary bytes to SDOMDoc::LoadFile through a real file, then looks up what it read.
// Run with -close_fd_mask=2: every rejected input writes the parse-error line to stderr.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "SDOMDoc.h"

namespace {

// A file that no directory names (unlinked at once), reached through /proc so that LoadFile
// opens it by path like any other.
struct CInputFile {
  CInputFile() {
    char pattern[] = "/tmp/fuzz_sdomdoc.XXXXXX";
    fd = ::mkstemp(pattern);
    if (fd < 0) ::abort();
    ::unlink(pattern);
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  int fd = -1;
  std::string path;
};

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CInputFile s_input;
  Check(::ftruncate(s_input.fd, 0) == 0);
  Check(::pwrite(s_input.fd, data, size, 0) == static_cast<ssize_t>(size));

  SDOMDoc doc;
  const bool bLoaded = doc.LoadFile(s_input.path.c_str());
  Check(bLoaded || doc.Sections().empty());
  Check((doc.FirstSection() == nullptr) == doc.Sections().empty());
  for (const auto& [name, section] : doc.Sections()) {
    Check(section.m_name == name);
    Check(name.find('\0') == std::string::npos);
    const SDOMSectionRef ref = doc.FindSection(name.c_str());
    Check(ref.m_pSection == &section && ref.m_pDoc == &doc);
    std::string value;
    for (const SDOMEntry& entry : section.m_entries) {
      Check(!entry.key.empty() && ref.GetValue(entry.key.c_str(), value));
    }
  }
  return 0;
}
