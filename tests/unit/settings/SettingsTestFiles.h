/*
 * Gives file tests a directory of their own and helpers to write, read and list files in it. Files
 * are opened in binary mode, so CR LF and NUL bytes stay as they are. The helpers report no
 * errors: a missing file reads as empty and a missing directory lists as empty.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

// A fresh directory under the system's temporary directory, removed with everything in it.
class CTempDir {
 public:
  CTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "trevask-settings-XXXXXX");
    // mkdtemp replaces the six X in place, so it needs a writable string. On failure m_path stays
    // empty, which Created and the destructor test for.
    if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~CTempDir() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  // A copy would remove the same directory a second time, possibly while the other is still using
  // it.
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;

  bool Created() const { return !m_path.empty(); }
  // The directory, or a name inside it.
  std::string Path(const std::string& name = {}) const {
    return name.empty() ? m_path : m_path + "/" + name;
  }

 private:
  std::string m_path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names in a directory, without "." and "..".
inline std::set<std::string> ListDirectory(const std::string& path) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    names.insert(entry.path().filename());
  }
  return names;
}
