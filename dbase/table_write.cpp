#include <cerrno>
#include <cstring>

#include "dbase/dbf_format.h"
#include "dbase/error.h"
#include "dbase/table.h"
#include "dbase/waiting.h"

namespace dbase {

// Moves the entry of recno in every index whose key differs between the two record images.
static int move_keys(const std::vector<std::unique_ptr<Index>>& indexes, const char* before,
                     const char* after, long recno) {
  int result = 0;
  std::string old_key, new_key;
  for (const auto& index : indexes) {
    if (index->make_key(before, old_key) != 0 || index->make_key(after, new_key) != 0) {
      result = -1;
      continue;
    }
    if (old_key == new_key) continue;
    const auto r = static_cast<std::uint32_t>(recno);
    if (index->remove(old_key, r) != 0) result = -1;
    if (index->insert(new_key, r) != 0) result = -1;
  }
  return result;
}

int Table::write_changed() {
  if (!changed_) return 0;
  changed_ = false;
  if (buffer_recno_ <= 0) return 0;  // a blanked buffer belongs to no record
  if (write_raw(buffer_recno_, buffer_.data()) != 0) return -1;
  const int r = move_keys(indexes_, original_.data(), buffer_.data(), buffer_recno_);
  original_ = buffer_;
  return r;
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
  if (write_raw(recno, buffer_.data()) != 0) return -1;
  const int r = move_keys(indexes_, before.data(), buffer_.data(), recno);
  original_ = buffer_;
  recno_ = buffer_recno_ = recno;
  changed_ = false;
  eof_ = bof_ = false;
  return r;
}

int Table::append() {
  const long recno = count_ + 1;
  std::vector<char> bytes(buffer_);
  bytes.push_back(dbf::kEndOfFile);
  const std::uint64_t offset = header_length_ + static_cast<std::uint64_t>(recno - 1) * layout_.record_length;
  if (file_->write_at(offset, bytes.data(), bytes.size()) != 0) return report_write_failure();
  // The record is in the file before the count that makes it part of the table.
  for (std::size_t done = 0; done < static_cast<std::size_t>(layout_.record_length);) {
    const long long page = static_cast<long long>((offset + done) / kPageBytes);
    pages_.erase(page);
    done += kPageBytes - (offset + done) % kPageBytes;
  }
  count_ = recno;
  if (write_count() != 0) {
    --count_;
    return -1;
  }
  int result = 0;
  std::string key;
  for (const auto& index : indexes_) {
    if (index->make_key(buffer_.data(), key) != 0 || index->insert(key, static_cast<std::uint32_t>(recno)) != 0)
      result = -1;
  }
  original_ = buffer_;
  recno_ = buffer_recno_ = recno;
  changed_ = false;
  eof_ = bof_ = false;
  return result;
}

int Table::append_batch(const char* records, long n, bool update_indexes) {
  if (n <= 0) return 0;
  if (write_changed() != 0) return -1;
  const std::size_t len = layout_.record_length;
  std::vector<char> bytes(records, records + n * len);
  bytes.push_back(dbf::kEndOfFile);
  const std::uint64_t offset = header_length_ + static_cast<std::uint64_t>(count_) * len;
  if (file_->write_at(offset, bytes.data(), bytes.size()) != 0) return report_write_failure();
  cache_drop();
  const long first = count_ + 1;
  count_ += n;
  if (write_count() != 0) {
    count_ -= n;
    return -1;
  }
  int result = 0;
  std::string key;
  if (!update_indexes) return 0;
  for (const auto& index : indexes_)
    for (long i = 0; i < n; ++i)
      if (index->make_key(records + i * len, key) != 0 || index->insert(key, static_cast<std::uint32_t>(first + i)) != 0)
        result = -1;
  return result;
}

int Table::set_deleted(bool marked) {
  if (buffer_recno_ <= 0) return -1;
  buffer_[0] = marked ? '*' : ' ';
  changed_ = true;
  return write_changed();
}

int Table::flush() {
  if (!file_) return 0;
  int result = write_changed();
  if (file_->sync() != 0) result = report_write_failure();
  for (const auto& index : indexes_)
    if (index->flush() != 0) result = -1;
  return result;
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
