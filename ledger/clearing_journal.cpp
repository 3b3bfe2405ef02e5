/*
 * Carries a set of cash book changes through a file, so that a run cut short can be finished by a
 * later one. On the way out, encode builds the bytes and write_journal_file makes them durable; on
 * the way back, read_journal decodes them, matches compares them with CASHB1, and
 * apply_clearing_journal writes what is still lacking. The journal must be written before the
 * first change and removed after the last. The work goes through the selected table and its
 * current record, which other code shares.
 */
#include "ledger/clearing_journal.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>

#include "dbase/dbase.h"
#include "dbase/error.h"
#include "dbase/file_io.h"
#include "dbase/table.h"
#include "ledger/journal_file.h"
#include "ledger/ledger.h"

namespace ledger {
namespace {

constexpr std::string_view kMagic = "VARNHOLT CLEARING JOURNAL 1\n";
constexpr long long kLargestJournal = 1LL << 30;

std::string temporary_name() { return kClearingJournalDraft; }

// Returns -1 whatever the code, so a caller can report and give up in one statement.
int fail(int code, const std::string& why = "") {
  std::vector<std::string> extra{kClearingJournalFile};
  if (!why.empty()) extra.push_back(why);
  dbase::report_error(code, extra);
  return -1;
}

std::string encode(const ClearingJournal& j) {
  std::string bytes(kMagic);
  bytes += "CASHB1 " + std::to_string(j.count_before) + " " + std::to_string(j.record_length) + " " +
           std::to_string(j.period) + " " + std::to_string(j.marks.size()) + " " + std::to_string(j.appends.size()) +
           "\n";
  // Record bytes go in unescaped and may themselves hold a newline: decode takes them by length,
  // and the newline after them is only a check.
  for (const auto& [record, before] : j.marks) bytes += std::to_string(record) + "\n" + before + "\n";
  for (const std::string& record : j.appends) bytes += record + "\n";
  return bytes;
}

// The extra 1 is the closing newline: with *at 40 and length 100 the text must hold at least 141
// bytes, byte 140 being the newline, and *at becomes 141. On failure neither *at nor *out is
// changed.
bool bytes_at(std::string_view text, std::size_t* at, long length, std::string* out) {
  if (text.size() < *at + static_cast<std::size_t>(length) + 1 || text[*at + length] != '\n') return false;
  *out = std::string(text.substr(*at, length));
  *at += length + 1;
  return true;
}

bool decode(std::string_view bytes, ClearingJournal* j) {
  if (bytes.substr(0, kMagic.size()) != kMagic) return false;
  std::size_t at = kMagic.size();
  if (bytes.substr(at, 7) != "CASHB1 ") return false;
  at += 7;
  long count = 0, length = 0, period = 0, marks = 0, appends = 0;
  if (!read_journal_number(bytes, &at, ' ', &count) || !read_journal_number(bytes, &at, ' ', &length) ||
      !read_journal_number(bytes, &at, ' ', &period) || !read_journal_number(bytes, &at, ' ', &marks) ||
      !read_journal_number(bytes, &at, '\n', &appends))
    return false;
  // Checked before length is used: bytes_at converts it to an unsigned size, where a negative one
  // would turn huge. The two counts need no upper limit, as the loops below stop with failure once
  // the text runs out.
  if (count < 0 || length < 2 || length > 32767 || period < 1 || period > 99 || marks < 0 || appends < 0) return false;
  *j = ClearingJournal{count, static_cast<int>(length), static_cast<int>(period), {}, {}};
  for (long i = 0; i < marks; ++i) {
    long record = 0;
    std::string before;
    // A mark may only name a record that was there before the appends, so a count of 0 admits no
    // marks.
    if (!read_journal_number(bytes, &at, '\n', &record) || record < 1 || record > count ||
        !bytes_at(bytes, &at, length, &before))
      return false;
    j->marks.emplace_back(record, std::move(before));
  }
  for (long i = 0; i < appends; ++i) {
    std::string record;
    if (!bytes_at(bytes, &at, length, &record)) return false;
    j->appends.push_back(std::move(record));
  }
  // Bytes left over after the last append also make the journal damaged.
  return at == bytes.size();
}

enum class Read { kNone, kRead, kDamaged };

Read read_journal(ClearingJournal* journal) {
  std::string bytes;
  switch (read_journal_file(kClearingJournalFile, kLargestJournal, &bytes)) {
    case JournalFile::kNone: return Read::kNone;
    case JournalFile::kDamaged: return Read::kDamaged;
    case JournalFile::kRead: break;
  }
  return decode(bytes, journal) ? Read::kRead : Read::kDamaged;
}

// Whether the table is one the journal can have come from (see the header).
bool matches(const ClearingJournal& j, dbase::Table* table) {
  if (table->layout().record_length != j.record_length) return false;
  // How many appends an earlier run got in: with count_before 200 and three appends, 200 to 203
  // records pass, 199 or 204 do not.
  const long present = dbase::record_count() - j.count_before;
  if (present < 0 || present > static_cast<long>(j.appends.size())) return false;
  // BANK_REC is left out by comparing the bytes on either side of it: at offset 60 and width 2 in
  // a 100 byte record, bytes 0 to 59 and 62 to 99 must agree.
  const std::size_t offset = static_cast<std::size_t>(dbase::field_pointer(BANK_REC) - table->buffer());
  const std::size_t width = static_cast<std::size_t>(dbase::field_width(BANK_REC));
  for (const auto& [record, before] : j.marks) {
    if (dbase::go_record(record) != 0) return false;
    const char* now = table->buffer();
    if (std::memcmp(now, before.data(), offset) != 0 ||
        std::memcmp(now + offset + width, before.data() + offset + width, j.record_length - offset - width) != 0)
      return false;
    const long rec = dbase::field_integer(BANK_REC);
    if (rec != 0 && rec != j.period) return false;
  }
  for (long i = 0; i < present; ++i) {
    if (dbase::go_record(j.count_before + 1 + i) != 0) return false;
    if (std::memcmp(table->buffer(), j.appends[i].data(), j.record_length) != 0) return false;
  }
  return true;
}

}  // namespace

int write_clearing_journal(const ClearingJournal& journal) {
  const int code = write_journal_file(kClearingJournalFile, temporary_name(), encode(journal));
  return code == 0 ? 0 : fail(code);
}

int apply_clearing_journal(const ClearingJournal& j) {
  // The dbase calls below act on the selected table, so the selection must come before matches and
  // be confirmed.
  dbase::select_table(CASHB1);
  dbase::Table* table = dbase::table_object(CASHB1);
  if (!table || dbase::selected_table() != CASHB1) return -1;
  const bool ok = matches(j, table);
  (void)dbase::go_record(0);
  if (!ok) return fail(dbase::kErrData, "does not match the cash book");
  for (const auto& [record, before] : j.marks) {
    if (dbase::go_record(record) != 0) return -1;
    // A mark set by an earlier run is passed over, which lets the journal be applied again from
    // the start.
    if (dbase::field_integer(BANK_REC) == j.period) continue;
    if (dbase::write_field_integer(BANK_REC, j.period) != 0 || dbase::flush() != 0) return -1;
  }
  // Starts after the appends already present: with count_before 200 and 201 records now, i begins
  // at 1 and appends[0] is not added twice.
  for (long i = dbase::record_count() - j.count_before; i < static_cast<long>(j.appends.size()); ++i) {
    if (dbase::go_record(0) != 0) return -1;
    std::memcpy(table->edit_buffer(), j.appends[i].data(), j.record_length);
    const int appended = dbase::append();
    // The append's result is kept and tested second, so the flush runs even when the append
    // failed.
    if (dbase::flush() != 0 || appended != 0) return -1;
  }
  (void)dbase::go_record(0);
  return 0;
}

int remove_clearing_journal() {
  dbase::FileSystem& fs = dbase::file_system();
  if (!fs.exists(kClearingJournalFile)) return 0;
  if (fs.remove(kClearingJournalFile) != 0) return fail(dbase::kErrRemove);
  // Until the directory is synced, a crash could bring the name back, and the next opening would
  // find a journal already dealt with.
  if (fs.sync_directory(kClearingJournalFile) != 0) return fail(dbase::kErrWrite);
  return 0;
}

void finish_interrupted_clearing() {
  if (!dbase::file_system().exists(kClearingJournalFile) || CASHB1 < 0) return;
  const dbase::Table* cash_book = dbase::table_object(CASHB1);
  if (!cash_book || !cash_book->holds_lock()) {
    // An opening for reading only (a tool that reads) may not write the marks, and may not use
    // a cash book without them: the next opening that may write finishes it.
    fail(dbase::kErrOpen, "a bank reconciliation was cut short: start varnholt once to finish it");
    return;
  }
  // Every case below breaks out of the switch rather than returning, so the selection is put back
  // at the end.
  const int previous = dbase::select_table(CASHB1);
  ClearingJournal journal;
  switch (read_journal(&journal)) {
    case Read::kNone: break;
    case Read::kDamaged:
      fail(dbase::kErrData, "cannot be read; the cash book has not been changed");
      remove_clearing_journal();
      break;
    case Read::kRead: {
      dbase::Table* table = dbase::table_object(CASHB1);
      // Checked here although apply_clearing_journal checks again: its -1 does not tell a mismatch
      // from a failed write, and only a mismatch may remove the journal.
      const bool ok = table && matches(journal, table);
      (void)dbase::go_record(0);
      if (!ok) {
        fail(dbase::kErrData, "does not match the cash book, which has not been changed");
        remove_clearing_journal();
      } else if (apply_clearing_journal(journal) == 0) {
        remove_clearing_journal();
      }
      break;
    }
  }
  dbase::select_table(previous);
}

}  // namespace ledger
