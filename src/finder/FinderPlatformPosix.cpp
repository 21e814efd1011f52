#include <unistd.h>

#include "FinderPlatform.h"

bool IsTerminal(std::FILE* stream) {
  return ::isatty(::fileno(stream)) == 1;
}

CSocketLayer::CSocketLayer() : m_bStarted(true) {}

CSocketLayer::~CSocketLayer() = default;
