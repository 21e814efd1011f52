#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

// A fresh directory under /tmp (on Windows, the user's temporary folder), removed with everything
// in it.
class CTempDirectory {
 public:
  CTempDirectory() {
#ifdef _WIN32
    std::random_device random;
    for (int attempt = 0; attempt < 16 && m_path.empty(); ++attempt) {
      const std::filesystem::path path =
          std::filesystem::temp_directory_path() / ("trevask-test-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(path, error)) m_path = path.string();
    }
#else
    char pattern[] = "/tmp/trevask-test-XXXXXX";
    if (mkdtemp(pattern) != nullptr) m_path = pattern;
#endif
  }
  ~CTempDirectory() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  CTempDirectory(const CTempDirectory&) = delete;
  CTempDirectory& operator=(const CTempDirectory&) = delete;

  bool Created() const {
    return !m_path.empty();
  }
  const std::string& Path() const {
    return m_path;
  }
  // Path + "/" + name.
  std::string File(const std::string& name) const {
    return m_path + "/" + name;
  }

 private:
  std::string m_path;
};

// The whole file, or empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Replaces the file's content with content, byte for byte; false when that failed.
inline bool WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

// Names in a directory, without "." and "..".
inline std::set<std::string> ListDirectory(const std::string& path) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}
