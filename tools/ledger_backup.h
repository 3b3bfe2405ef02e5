// varnholt-setup --backup [--no-wait] DIR ARCHIVE, --verify ARCHIVE, --restore ARCHIVE DIR.
//
// --backup opens the ledger in DIR as a second copy of the program would, under the
// whole-file locks of its three tables (waiting for another copy with a message, or with
// --no-wait ending at once with status 3); the opening finishes or undoes a pack cut short.
// A posting of an analysis sheet cut short is left to the program, which finishes it when it
// next starts: the backup then refuses, saying so. Under the locks it writes the eleven files
// and VATRET.DBF and AUDIT.LOG where they are, then MANIFEST (the size and SHA-256 of each),
// into a gzip-compressed tar archive made beside ARCHIVE under another name, synced, and
// renamed into place: ARCHIVE is never there half written.
//
// --verify reads the archive into a private folder of its own (removed afterwards): every
// file the manifest names with its size and sum, nothing it does not name, the eleven files
// all there, and then the ledger check of --check on them.
//
// --restore verifies the archive into a folder beside DIR and only then moves the files into
// DIR, which must be empty or absent: it never writes over a ledger, and a damaged archive
// leaves nothing behind.
//
// Exit status: 0 done; 1 the ledger could not be read or the archive written, or the archive
// is damaged; 2 wrong arguments, a DIR to restore into that holds files; 3 the ledger is held
// (--no-wait).
#pragma once

#include <string>

namespace setup {

int backup_ledger(const std::string& dir, const std::string& archive, bool wait);
int verify_archive(const std::string& archive);
int restore_archive(const std::string& archive, const std::string& dir);

}  // namespace setup
