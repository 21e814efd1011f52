/*
 * Holds sections in a map, whose nodes stay put as others are added, so pointers handed out last
 * until Clear. FindSection picks a section and GetValue scans its entries in file order.
 */
#include "SDOMDoc.h"

#include <cstring>

SDOMDoc::~SDOMDoc() {
  Clear();
}

void SDOMDoc::Clear() {
  m_sections.clear();
  m_pFirstSection = nullptr;
}

SDOMSection* SDOMDoc::AddSection(const std::string& name) {
  auto [it, bInserted] = m_sections.try_emplace(name);
  if (!bInserted) return nullptr;
  it->second.m_name = name;
  return &it->second;
}

SDOMSectionRef SDOMDoc::FindSection(const char* name) const {
  SDOMSectionRef ref;
  if (m_sections.empty() || name == nullptr) return ref;
  // Set before the lookup: a missing name in a non-empty document still yields m_pDoc, with
  // m_pSection null.
  ref.m_pDoc = this;
  const auto it = m_sections.find(name);
  if (it != m_sections.end()) ref.m_pSection = &it->second;
  return ref;
}

bool SDOMSectionRef::GetValue(const char* key, std::string& out) const {
  out.clear();
  if (m_pSection == nullptr || key == nullptr) return false;
  const std::size_t keyLength = std::strlen(key);
  for (const SDOMEntry& entry : m_pSection->m_entries) {
    if (entry.key.size() == keyLength && std::memcmp(entry.key.data(), key, keyLength) == 0) {
      out = entry.value;
      return true;
    }
  }
  return false;
}
