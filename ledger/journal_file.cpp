#include "ledger/journal_file.h"

#include <memory>

#include "dbase/error.h"
#include "dbase/file_io.h"

namespace ledger {

int write_journal_file(const std::string& path, const std::string& draft, const std::string& bytes) {
  dbase::FileSystem& fs = dbase::file_system();
  if (fs.exists(draft)) fs.remove(draft);
  std::unique_ptr<dbase::File> out = fs.create(draft);
  if (!out) return dbase::kErrCreate;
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
    fs.remove(path);
    return dbase::kErrWrite;
  }
  return 0;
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
