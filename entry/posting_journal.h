// The posting journal: the records of one sheet on their way into CASHB1, in the file
// CASHB1.DBF.sheet in the current directory (beside the table) from before the first record
// is appended until the last one is on disk.
//
// File layout (text lines, then the records as bytes):
//   "VARNHOLT POSTING JOURNAL 1\n"
//   "CASHB1 <count> <length> <records>\n"   record count of CASHB1 before the posting, bytes
//                                           per record (deletion flag included), how many
//   then <records> times: <length> bytes of the record image and "\n"
// The file is written under another name (ledger::kPostingJournalDraft), made durable and
// renamed into place, so under its own name it is always whole; a draft that a stopped process
// left is removed by the next opening of the ledger. Its contents are still checked when read: a file that does not
// add up is kDamaged, never used.
//
// Every file operation goes through dbase::file_system(); failures are reported through the
// table library's error handler with the journal's name.
#pragma once

#include <string>
#include <vector>

#include "ledger/ledger.h"

namespace entry {

inline constexpr const char* kJournalFile = ledger::kPostingJournal;

struct PostingJournal {
  long count_before = 0;  // records in CASHB1 when the posting began
  int record_length = 0;  // bytes per record, deletion flag included
  std::vector<std::string> records;  // each record_length bytes, in the order of appending
};

// Writes the journal and makes it durable under its own name. 0, or -1 after a reported
// failure (no journal is then left under its own name).
int write_journal(const PostingJournal& journal);

enum class JournalRead { kNone, kRead, kDamaged };
JournalRead read_journal(PostingJournal* journal);

// Removes the journal (no journal: nothing to do) and makes the removal durable. 0, or -1
// after a reported failure.
int remove_journal();

}  // namespace entry
