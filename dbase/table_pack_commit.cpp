// The end of a pack: from the commit of its journal to every new file in place.
#include <cerrno>

#include "dbase/dbf_format.h"
#include "dbase/error.h"
#include "dbase/pack_journal.h"
#include "dbase/table.h"

namespace dbase {

int Table::put_pack_in_place(std::unique_ptr<File>& out, PackJournal& journal,
                             std::vector<PackFile>& files, long live, int header_length) {
  FileSystem& fs = file_system();
  // The new file is locked before its name is given to it, so that a copy which opens the
  // name from then on waits until this one is done; one that opened the old file and waits
  // for its lock finds, once it has it, that the name stands for another file (Table::open).
  if (out->lock(kLockBase, 1, false) != 0) {
    report_error(kErrLock, {"errno", std::to_string(errno)});
    return kPackNotCommitted;
  }
  const long long size = out->size();
  files[0].size = size < 0 ? 0 : static_cast<std::uint64_t>(size);
  for (std::size_t x = 0; x < indexes_.size(); ++x) files[x + 1].size = indexes_[x]->rebuild_size();
  if (const int code = journal.commit(files); code != 0) {
    report_error(code, {journal.file_name()});
    // Taken back unless the journal cannot be removed: the commit may be on the disk then,
    // and the renames make true what it says.
    if (journal.remove() == 0) return kPackNotCommitted;
  }

  // From here on the new table replaces the old one; then each index follows it.
  if (fs.rename(files[0].fresh, path_) != 0) {
    report_error(kErrWrite, {file_name_});
    // Nothing renamed yet: the old files stand, if the journal can still be taken back.
    if (journal.remove() == 0) return kPackNotCommitted;
    // If not, the new files are the journal's now: the next opening puts them in place.
    for (auto& index : indexes_) index->abandon_rebuild(false);
    return -1;
  }
  int result = 0;
  bool all_in_place = true;
  for (auto& index : indexes_)
    if (index->commit_rebuild(true) != 0) result = -1, all_in_place = false;
  // Letting go of the old file releases its lock: every file is in place by now, or named in
  // the journal, which the next opening finishes.
  record_locks_.clear();
  file_ = std::move(out);
  header_length_ = header_length;
  count_ = live;
  // The new file's header; its change flag is clear, since every open index has been rebuilt.
  if (file_->read_at(0, head_, sizeof head_) != static_cast<long>(sizeof head_)) head_[dbf::kChangeFlag] = 0;
  mending_ = unsure_ = flag_durable_ = false;
  end_size_ = -1;
  cache_drop();
  blank_buffer();
  original_ = buffer_;
  buffer_recno_ = recno_ = 0;
  eof_ = true;
  changed_ = bof_ = false;
  if (!all_in_place) {
    // An index that could not be renamed (reported) keeps its new file beside it: finish now
    // what the next opening would, so that this copy too works on one generation.
    recover_pack(path_, file_name_, &file_);
    for (auto& index : indexes_) (void)index->reopen(layout_);  // reported; the pack has failed
    return -1;
  }
  fs.sync_directory(path_);
  if (journal.remove() != 0) report_error(kErrRemove, {journal.file_name()});
  return result;
}

}  // namespace dbase
