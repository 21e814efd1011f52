#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The platform's file calls that the settings need: reading a regular file, replacing a file
// whole, and the one account of what came of either.

// What came of reading or writing one file. The platform's calls fill in what they meet (missing,
// unreadable), the parser what it meets (damaged), the store what a save came to; each program
// decides what to say of it.
struct SFileState {
  enum class EState {
    kDone,        // read, or written
    kMissing,     // nothing there to read (or a folder on the way is missing)
    kUnreadable,  // there, but it cannot be opened or read as a regular file
    kDamaged,     // read, but it breaks the rules of its content at line
    kNotWritten,  // a save that left the file as it was
  };
  EState state = EState::kDone;
  std::string path;      // the file; empty when there was no file to try
  std::string cause;     // kMissing, kUnreadable: the system's text, such as "Permission denied"
  std::size_t line = 0;  // kDamaged: the line, counted from 1, that broke the rules
};

// A descriptor for reading the regular file at path (UTF-8), or -1 with state saying why (its
// path, kMissing or kUnreadable, the cause). Anything else (a directory, a FIFO, a device) counts
// as unreadable: reading it would fail, block or never end.
int OpenRegularFileForReading(const char* path, SFileState& state);
// Reads up to size bytes: their count, 0 at the end of the file, -1 on an error, which state then
// tells (kUnreadable with the cause; its path is left as it was).
long ReadFromFile(int fd, char* buffer, std::size_t size, SFileState& state);
void CloseFile(int fd);

// Replaces the content of the file at path with bytes so that a reader, or a crash at any moment,
// sees either the old file whole or the new one whole: the bytes go to a new file in the same
// directory, created readable by its owner only, are synced, get the final mode, and that file is
// renamed over path. Symbolic links at path are followed and stay links; a link whose target does
// not exist yet gets that target, created the same way in the target's directory. The final mode
// is the old file's (a new file: 0666 less the umask).
//
// When the directory refuses the new file but the file itself is writable, the file is rewritten
// in place (truncated, written, synced): a crash then can leave it partial, but a save is not
// lost only because the directory is read-only.
//
// Writes nothing and answers false when the file exists but is no regular file or is read-only
// (no write bit for its owner, or no write access for us), or when neither the directory nor the
// file takes the bytes. On any later failure the new file is removed and the old one stays as it
// was.
//
// On Windows a file that another program holds open for a moment is waited for: each step is
// tried again for about a second (SetBusyPauseForTesting), and the new file has one fixed name
// beside the old, so failed saves never leave more than that one behind.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

// What ReplaceFileContents does between two attempts while another program holds the file. Windows
// only: elsewhere a file that is open elsewhere is no obstacle. Tests put their own step in place
// of the pause, such as letting go of the file; an empty one brings the pause back.
using BusyPause = std::function<void()>;
void SetBusyPauseForTesting(BusyPause pause);
