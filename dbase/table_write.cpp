#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dbase/dbf_format.h"
#include "dbase/error.h"
#include "dbase/notice.h"
#include "dbase/table.h"
#include "dbase/waiting.h"

namespace dbase {

// A change of a record reaches every index whole, or is taken back whole: each index keeps
// the blocks it stores over (Index::begin_change) until the table has made every step of the
// change, and on any failure the table puts back the record and each index its blocks. The
// index blocks and appended records wait in memory for flush() (table_flush.cpp); a counted
// record is written at once, after the header's change flag has been set and made durable
// when its keys change, so that a crash before the flush leaves a table whose indexes the
// next copy rebuilds as it opens them.
namespace {

void begin_changes(const std::vector<std::unique_ptr<Index>>& indexes) {
  for (const auto& index : indexes) index->begin_change();
}

// Ends the change of every index, keeping or undoing it; false when an undo failed.
bool end_changes(const std::vector<std::unique_ptr<Index>>& indexes, bool keep) {
  bool undone = true;
  for (const auto& index : indexes) {
    if (keep) index->keep_change();
    else if (index->undo_change() != 0) undone = false;
  }
  return undone;
}

}  // namespace

int Table::store_record(long recno, const char* before, const char* after) {
  // The keys first: an expression that cannot be evaluated changes nothing.
  std::vector<std::string> old_keys(indexes_.size()), new_keys(indexes_.size());
  bool keys_change = false;
  for (std::size_t x = 0; x < indexes_.size(); ++x) {
    if (indexes_[x]->make_key(before, old_keys[x]) != 0 || indexes_[x]->make_key(after, new_keys[x]) != 0)
      return -1;
    keys_change = keys_change || old_keys[x] != new_keys[x];
  }
  // A log is told of every change of bytes, after the flag is set (and made durable) and before
  // anything is written. A counted record goes to the file at once: the appends waiting for the
  // flush go first, so that the changes reach the file in the order they were made and told.
  const bool told = change_log_ && std::memcmp(before, after, layout_.record_length) != 0;
  const bool in_file = recno <= written_records();
  if (in_file && (keys_change || told) && !pending_.empty() && flush() != 0) return -1;
  unsigned char head[sizeof head_];
  std::memcpy(head, head_, sizeof head);
  if ((told || (keys_change && in_file)) && ensure_flag_durable() != 0) return -1;
  if (told && change_log_->record_changing(*this, recno, before, after) != 0) return release_flag(head), -1;
  bool done = write_raw(recno, after) == 0;
  begin_changes(indexes_);
  const auto r = static_cast<std::uint32_t>(recno);
  for (std::size_t x = 0; done && x < indexes_.size(); ++x)
    if (old_keys[x] != new_keys[x])
      done = indexes_[x]->remove(old_keys[x], r) == 0 && indexes_[x]->insert(new_keys[x], r) == 0;
  bool undone = end_changes(indexes_, done);
  if (done) {
    if (told) ++told_since_flush_;
    return 0;
  }
  // A failed write may have written part of it. The flag stays set even so: the record put
  // back may not have reached the disk yet.
  bool record_back = write_raw(recno, before) == 0;
  undone = record_back && undone;
  if (told && !record_back && in_file) record_back = stored_bytes_are(recno, before);
  if (!undone) keep_change_flag();
  // The record as it was is no change, whatever the indexes still need (the flag has them
  // rebuilt); a record that may not be is left to the next opening to judge by the entry.
  if (told && record_back) change_log_->change_abandoned(*this);
  return -1;
}

bool Table::stored_bytes_are(long recno, const char* bytes) {
  const std::size_t len = layout_.record_length;
  std::vector<char> stored(len);
  const std::uint64_t offset = header_length_ + static_cast<std::uint64_t>(recno - 1) * len;
  return file_->read_at(offset, stored.data(), len) == static_cast<long>(len) &&
         std::memcmp(stored.data(), bytes, len) == 0;
}

int Table::write_changed() {
  if (!changed_) return 0;
  changed_ = false;
  if (buffer_recno_ <= 0) return 0;  // a blanked buffer belongs to no record
  if (store_record(buffer_recno_, original_.data(), buffer_.data()) != 0) return -1;
  original_ = buffer_;
  return 0;
}

int Table::write_record(long recno) {
  if (recno < 1 || recno > count_) {
    report_error(kErrWrite, {file_name_});
    return -1;
  }
  std::vector<char> before(layout_.record_length);
  if (recno == buffer_recno_) {
    before = original_;
  } else if (read_record(recno, before.data()) != 0) {
    return -1;
  }
  changed_ = false;  // written now, or failed and not tried again by the next move
  if (store_record(recno, before.data(), buffer_.data()) != 0) return -1;
  original_ = buffer_;
  recno_ = buffer_recno_ = recno;
  eof_ = bof_ = false;
  return 0;
}

// The record goes after the last one (in memory, until the flush), and the index entries
// follow.
int Table::append() {
  // The buffer is the new record's from here on, not the one it was read from: should the
  // append fail, what was written into it (a copy being added) is never stored over that one.
  changed_ = false;
  buffer_recno_ = 0;
  const long recno = count_ + 1;
  std::vector<std::string> keys(indexes_.size());
  for (std::size_t x = 0; x < indexes_.size(); ++x)
    if (indexes_[x]->make_key(buffer_.data(), keys[x]) != 0) return -1;
  if (too_much_pending(buffer_.size()) && flush() != 0) return -1;
  if (pending_.empty() && begin_tail() != 0) return -1;
  unsigned char head[sizeof head_];
  std::memcpy(head, head_, sizeof head);
  if (change_log_ && ensure_flag_durable() != 0) return -1;
  if (change_log_ && change_log_->record_changing(*this, recno, nullptr, buffer_.data()) != 0)
    return release_flag(head), -1;
  const std::size_t kept = pending_.size();
  pending_.insert(pending_.end(), buffer_.begin(), buffer_.end());
  begin_changes(indexes_);
  bool done = true;
  for (std::size_t x = 0; done && x < indexes_.size(); ++x)
    done = indexes_[x]->insert(keys[x], static_cast<std::uint32_t>(recno)) == 0;
  const bool undone = end_changes(indexes_, done);
  if (!done) {
    pending_.resize(kept);
    if (!undone) keep_change_flag();
    if (change_log_) change_log_->change_abandoned(*this);
    return -1;
  }
  if (change_log_) ++told_since_flush_;
  count_ = recno;
  original_ = buffer_;
  recno_ = buffer_recno_ = recno;
  changed_ = false;
  eof_ = bof_ = false;
  return 0;
}

// One whole record past the count is an append that never got as far as the count, and is
// written over (or cut off by a pack, or left out of a rebuilt index), unless an index refers
// to it; more are records that a wrong header does not count.
bool Table::uncounted_stop(long stored, Stopped what) {
  if (stored <= count_ || (stored > count_ + 1 && what == Stopped::kReindex)) return false;
  std::string index;
  if (stored == count_ + 1 && (index = index_holding(stored)).empty()) return false;
  const std::string count = std::to_string(count_), held = std::to_string(stored);
  const std::string refused = what == Stopped::kAdd    ? "No record was added to " + file_name_
                              : what == Stopped::kPack ? file_name_ + " has not been packed"
                                                       : file_name_ + " has not been reindexed";
  if (index.empty())
    report_notice({refused + ": the file holds " + held + " records",
                   "but its header counts " + count + ". Nothing was changed."});
  else
    report_notice({refused + ": the file holds " + held + " records",
                   "but its header counts " + count + ", and " + index + " refers to record " + held + ".",
                   "Nothing was changed."});
  return true;
}

int Table::append_batch(const char* records, long n, bool update_indexes) {
  if (n <= 0) return 0;
  if (write_changed() != 0) return -1;
  const std::size_t len = layout_.record_length;
  if (too_much_pending(n * len) && flush() != 0) return -1;
  if (pending_.empty() && begin_tail() != 0) return -1;
  const long first = count_ + 1;
  // The log is told of each record; the records it was told of are taken back from it when
  // the batch is refused.
  unsigned char head[sizeof head_];
  std::memcpy(head, head_, sizeof head);
  if (change_log_ && ensure_flag_durable() != 0) return -1;
  long told = 0;
  for (; change_log_ && told < n; ++told) {
    if (change_log_->record_changing(*this, first + told, nullptr, records + told * len) != 0) {
      for (; told > 0; --told) change_log_->change_abandoned(*this);
      release_flag(head);
      return -1;
    }
  }
  told_since_flush_ += told;
  // Without their keys the open indexes are out of step until the caller reindexes: a crash
  // before then is mended at the next opening (the flush sets the change flag).
  pending_.insert(pending_.end(), records, records + n * len);
  count_ += n;
  int result = 0;
  std::string key;
  if (!update_indexes) return 0;
  for (const auto& index : indexes_)
    for (long i = 0; i < n; ++i)
      if (index->make_key(records + i * len, key) != 0 || index->insert(key, static_cast<std::uint32_t>(first + i)) != 0)
        result = -1;
  // The records are counted, but an index lacks some of their keys: the flag stays set, so
  // that the next opening rebuilds the indexes (a flush would clear it otherwise).
  if (result != 0) keep_change_flag();
  return result;
}

int Table::set_deleted(bool marked) {
  if (buffer_recno_ <= 0) return -1;
  buffer_[0] = marked ? '*' : ' ';
  changed_ = true;
  return write_changed();
}

// A change that failed could not be taken back whole: the indexes may no longer agree with
// the records, so the change flag stays set, in this run and in the file, and the next opening
// rebuilds them.
void Table::keep_change_flag() {
  unsure_ = true;
  (void)write_change_flag(true);
}

int Table::lock_record(long recno) {
  const int r = lock_waiting(*file_, kLockBase + static_cast<std::uint64_t>(recno), 1, file_name_);
  if (r == kLockGaveUp) return -1;
  if (r != kLockGranted) {
    report_error(kErrLock, {"errno", std::to_string(errno)});
    return -1;
  }
  record_locks_.push_back(recno);
  return 0;
}

int Table::unlock_all() {
  int result = 0;
  for (long recno : record_locks_)
    if (file_ && file_->unlock(kLockBase + static_cast<std::uint64_t>(recno), 1) != 0) result = -1;
  record_locks_.clear();
  if (result != 0) report_error(kErrUnlock, {file_name_});
  return result;
}

}  // namespace dbase
