// The pack journal: how a pack, which replaces a table and every open index of it, is all or
// nothing across those files, whenever the process doing it dies. Internal to the library.
//
// A pack writes the new table and each new index beside the old files (CASHB1.DBF.pack,
// CBA2.NDX.tmp, ...) and then renames them into place one after the other; a crash between
// two renames would leave a table of one generation with indexes of the other. The journal,
// a small text file beside the table (CASHB1.DBF.jnl), turns those renames into one step:
//
//   1. begin   before any new file is made, the journal names each new file with the file it
//              replaces, the table first, and is made durable (file and folder). Without a
//              commit line it is an intent only: the pack can still be undone.
//   2.         the new files are written and made durable.
//   3. commit  one line with every new file's size and a check sum over the whole journal is
//              appended and made durable. This is the point of no return.
//   4.         the renames, the folder made durable, and the journal removed (durably).
//
// Whoever holds the table's lock next runs recover_pack before reading anything of the table
// (every opening of a table takes the lock first, whether by the program, the set-up tool or
// any other tool that goes through this library):
//   - no journal: nothing to do;
//   - no valid commit line (the crash came before step 3 was durable): the pack is undone.
//     The new files named are removed, then the journal; the old files were never touched;
//   - committed: the pack is finished. Each new file still there, with the size committed, is
//     renamed over the file it replaces; one that is gone was renamed already, so the file in
//     its place must have the committed size; then the journal is removed.
// Either way the table and its indexes are of one generation, and a notice (notice.h) says
// which way it went. Anything else (a committed file of the wrong size, say) is reported and
// the table is not opened, rather than used in a state nobody can vouch for.
//
// No other process sees the files between two renames: the journal is read and written only
// under the table's lock, and a pack (or a recovery) locks its new table file before giving it
// the table's name and keeps the old file's lock until every file is in place.
//
// Format, text, one record a line, fields separated by a tab:
//   varnholt pack journal 1
//   file    <new file>    <file it replaces>          one line per file, the table first
//   commit  <size> <size> ...    <check sum>          sizes in the order of the file lines;
//                                                     FNV-1a 64 of every byte before "commit",
//                                                     16 lower-case hex digits
// A name without a slash is in the table's folder; one with a slash stands as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbase/file_io.h"

namespace dbase {

// One file of a pack: the new file and the file it replaces, as this process names them, and
// the new file's size once it is written.
struct PackFile {
  std::string fresh;
  std::string replaced;
  std::uint64_t size = 0;
};

// The journal of one pack of the table at table_path. Every call returns 0, or an error code
// (not reported) for the caller to report with file_name().
class PackJournal {
 public:
  explicit PackJournal(const std::string& table_path);
  const std::string& file_name() const { return file_name_; }  // "CASHB1.DBF.jnl"

  // Step 1: writes the file lines (replacing any journal left) and makes them durable.
  int begin(const std::vector<PackFile>& files);
  // Step 3: appends the commit line with the files' sizes and makes it durable.
  int commit(const std::vector<PackFile>& files);
  // Removes the journal and makes that durable.
  int remove();

 private:
  std::string path_, dir_, file_name_;
  std::string text_;  // what the journal holds so far
  std::unique_ptr<File> file_;
};

enum class PackRecovery {
  kNothing,   // no journal
  kFinished,  // committed: every new file is in place now
  kUndone,    // not committed: the new files are gone, the old ones stand
  kFailed,    // reported; the table must not be used
};

// Finishes or undoes what a journal beside table_path says, reporting a notice (or the error)
// with table_file_name ("CASHB1.DBF"). Called with the table's lock held on *table_file, the
// file the table's name stands for. When it renames the new table file over the table, it
// locks that file first and it becomes *table_file (the old one is let go, with its lock).
PackRecovery recover_pack(const std::string& table_path, const std::string& table_file_name,
                          std::unique_ptr<File>* table_file);

// What recover_pack would find beside table_path, read without changing anything: no journal,
// a pack cut short before its commit (it would be undone), one cut short after it (it would
// be finished), or a journal that cannot be read.
enum class PackCutShort { kNone, kNotCommitted, kCommitted, kUnreadable };
PackCutShort inspect_pack(const std::string& table_path);

}  // namespace dbase
