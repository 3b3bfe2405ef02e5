/*
 * Writes a journal under a draft name and renames it into place, and reads one back with the
 * numbers in it. Nothing is reported here: failures go back as codes, states or false.
 */
#include "ledger/journal_file.h"

#include <charconv>
#include <memory>

#include "dbase/error.h"
#include "dbase/file_io.h"

namespace ledger {

int write_journal_file(const std::string& path, const std::string& draft, const std::string& bytes) {
  dbase::FileSystem& fs = dbase::file_system();
  if (fs.exists(draft)) fs.remove(draft);
  std::unique_ptr<dbase::File> out = fs.create(draft);
  if (!out) return dbase::kErrCreate;
  // The bytes are synced before the rename, or a crash could leave the final name on unfinished
  // contents.
  if (out->write_at(0, bytes.data(), bytes.size()) != 0 || out->sync() != 0) {
    out.reset();
    fs.remove(draft);
    return dbase::kErrWrite;
  }
  out.reset();
  if (fs.rename(draft, path) != 0) {
    fs.remove(draft);
    return dbase::kErrWrite;
  }
  if (fs.sync_directory(path) != 0) {
    // The caller is told of a failure, so no journal may stay for a later opening to apply.
    fs.remove(path);
    return dbase::kErrWrite;
  }
  return 0;
}

bool read_journal_number(std::string_view text, std::size_t* at, char end, long* value) {
  const char* first = text.data() + *at;
  const char* last = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(first, last, *value);
  // "12 " with end ' ' gives 12 and moves *at past the space; " 12", "+12" and overflow are
  // refused, but "-5" passes, so ranges are the caller's to check.
  if (ec != std::errc() || ptr == first || ptr == last || *ptr != end) return false;
  *at = static_cast<std::size_t>(ptr - text.data()) + 1;
  return true;
}

JournalFile read_journal_file(const std::string& path, long long largest, std::string* bytes) {
  dbase::FileSystem& fs = dbase::file_system();
  if (!fs.exists(path)) return JournalFile::kNone;
  std::unique_ptr<dbase::File> in = fs.open(path);
  if (!in) return JournalFile::kDamaged;
  const long long size = in->size();
  if (size <= 0 || size > largest) return JournalFile::kDamaged;
  bytes->assign(static_cast<std::size_t>(size), '\0');
  if (in->read_at(0, bytes->data(), bytes->size()) != size) return JournalFile::kDamaged;
  return JournalFile::kRead;
}

}  // namespace ledger
