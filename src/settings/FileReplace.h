#pragma once

#include <string>
#include <string_view>

// Replaces the content of the file at path with bytes so that a reader, or a crash at any moment,
// sees either the old file whole or the new one whole: the bytes go to a new file in the same
// directory, are synced, and that file is renamed over path. A symbolic link at path is followed
// and stays a link. The new file takes the old one's mode (a new file: 0666 less the umask).
//
// Writes nothing and answers false when the file exists but is no regular file or is read-only
// (no write bit for its owner, or no write access for us), or when the directory takes no new
// file. On any later failure the new file is removed and the old one stays as it was.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);
