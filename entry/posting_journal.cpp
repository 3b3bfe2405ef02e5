/*
 * Turns a posting journal into bytes and back, and looks after the one file that holds them.
 * Writing encodes the journal and passes the bytes to the ledger's journal writer; reading loads
 * the file and accepts it only if every part of the layout agrees. encode and decode must
 * therefore change together. Failures to write or remove are reported through fail().
 */
#include "entry/posting_journal.h"

#include <charconv>
#include <string_view>

#include "dbase/error.h"
#include "dbase/file_io.h"
#include "ledger/journal_file.h"

namespace entry {
namespace {

constexpr std::string_view kMagic = "VARNHOLT POSTING JOURNAL 1\n";
constexpr std::string_view kTable = "CASHB1";
// Far more than a sheet ever holds: a size past this is not a journal of ours.
constexpr long long kLargestJournal = 1 << 20;

std::string temporary_name() { return ledger::kPostingJournalDraft; }

// Reports the code against the journal's name and returns -1, so a caller can report and leave in
// one statement.
int fail(int code) {
  dbase::report_error(code, {kJournalFile});
  return -1;
}

// Record sizes are not checked here: each must be exactly record_length bytes, or decode will
// refuse the file. With 120 records before, length 90 and 3 records, the second line is "CASHB1
// 120 90 3" and 3 * 91 = 273 bytes follow.
std::string encode(const PostingJournal& j) {
  std::string bytes(kMagic);
  bytes += std::string(kTable) + " " + std::to_string(j.count_before) + " " +
           std::to_string(j.record_length) + " " + std::to_string(j.records.size()) + "\n";
  for (const std::string& record : j.records) bytes += record + "\n";
  return bytes;
}

// Once the size check has passed, the records are written into *j as they are read, so a false
// result can leave it partly filled; use it only after true.
bool decode(std::string_view bytes, PostingJournal* j) {
  if (bytes.substr(0, kMagic.size()) != kMagic) return false;
  std::size_t at = kMagic.size();
  if (bytes.substr(at, kTable.size() + 1) != std::string(kTable) + " ") return false;
  at += kTable.size() + 1;
  long count = 0, length = 0, records = 0;
  if (!ledger::read_journal_number(bytes, &at, ' ', &count) || !ledger::read_journal_number(bytes, &at, ' ', &length) ||
      !ledger::read_journal_number(bytes, &at, '\n', &records))
    return false;
  // The upper limit keeps the length within an int for the cast below, and a journal without
  // records is refused.
  if (count < 0 || length < 2 || length > 32767 || records < 1) return false;
  // The exact match of sizes is what keeps bytes[at + length] in the loop within the file. Records
  // are cut by length, so a newline byte inside one does no harm.
  if (static_cast<long long>(bytes.size() - at) != static_cast<long long>(records) * (length + 1)) return false;
  j->count_before = count;
  j->record_length = static_cast<int>(length);
  j->records.clear();
  for (long i = 0; i < records; ++i, at += length + 1) {
    if (bytes[at + length] != '\n') return false;
    j->records.emplace_back(bytes.substr(at, length));
  }
  return true;
}

}  // namespace

int write_journal(const PostingJournal& journal) {
  // Without a durable journal a crash could leave a sheet half posted: a failure posts nothing.
  const int code = ledger::write_journal_file(kJournalFile, temporary_name(), encode(journal));
  return code == 0 ? 0 : fail(code);
}

// Damage is found at two levels: the file reader may refuse the file, or its bytes may not decode.
JournalRead read_journal(PostingJournal* journal) {
  std::string bytes;
  switch (ledger::read_journal_file(kJournalFile, kLargestJournal, &bytes)) {
    case ledger::JournalFile::kNone: return JournalRead::kNone;
    case ledger::JournalFile::kDamaged: return JournalRead::kDamaged;
    case ledger::JournalFile::kRead: break;
  }
  return decode(bytes, journal) ? JournalRead::kRead : JournalRead::kDamaged;
}

int remove_journal() {
  dbase::FileSystem& fs = dbase::file_system();
  if (!fs.exists(kJournalFile)) return 0;
  if (fs.remove(kJournalFile) != 0) return fail(dbase::kErrRemove);
  // Until the directory is synced a crash could bring the name back, and the next start would take
  // up a finished posting again.
  if (fs.sync_directory(kJournalFile) != 0) return fail(dbase::kErrWrite);
  return 0;
}

}  // namespace entry
