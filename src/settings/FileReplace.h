#pragma once

#include <string>
#include <string_view>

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
// tried again for about a second (FileReplaceForTesting.h), and the new file has one fixed name
// beside the old, so failed saves never leave more than that one behind.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);
