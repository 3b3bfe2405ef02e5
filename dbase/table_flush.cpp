// When a table's changes reach its files, and what a crash at any point leaves.
//
// Between two flushes the records appended, the count that takes them in and every index
// block changed wait in memory (pending_, and each index's unwritten blocks); a write of a
// counted record goes to the file at once (after the appends before it are flushed).
// flush() then writes, in this order:
//   1. the change flag, made durable first (once: it stays set until the table is closed);
//   2. what the change log was told, synced;
//   3. every index's changed blocks and header (index_write.cpp), not synced;
//   4. the records appended, in one write, with the end-of-file mark after them;
//   5. the header's count (and date), which takes them in;
//   6. one sync of the table.
// and only then lets the indexes forget what the files held before (their commit). A failure
// at any step puts every file back as the last flush left it and this copy with it. The
// indexes are synced when the table is closed, and the change flag is cleared after that.
//
// A kill at any point leaves either the flush whole or none of it: before step 5 the count
// has not moved, and the records past it are not the table's; from step 5 on the records are
// there. A power loss leaves the same, or, between steps 5 and 6, a count that reached the disk
// before all of its records did. The flag, durable before anything else is written, has the
// next opening rebuild every index from the records (the index files may hold any mixture of
// old and new blocks), cut off what a flush left past the count (cut_unfinished_change), and
// bring down a count past the records the file holds.
#include <algorithm>
#include <cstring>

#include "dbase/dbf_format.h"
#include "dbase/error.h"
#include "dbase/table.h"

namespace dbase {
namespace {

// What the appends since the last flush may hold before the next append flushes them: their
// records, and each index's changed blocks.
constexpr std::size_t kPendingBytes = 4u << 20;
constexpr std::size_t kPendingBlocks = 16384;  // 8 MiB of an index's blocks

}  // namespace

int Table::read_pending(long recno, char* out) const {
  const std::size_t len = layout_.record_length;
  std::memcpy(out, pending_.data() + static_cast<std::size_t>(recno - written_records() - 1) * len, len);
  return 0;
}

bool Table::too_much_pending(std::size_t more) const {
  if (pending_.empty()) return false;
  if (pending_.size() + more > kPendingBytes) return true;
  for (const auto& index : indexes_)
    if (index->unwritten_blocks() > kPendingBlocks) return true;
  return false;
}

int Table::begin_tail() {
  // Opened to be read or checked only: the flush could never write them.
  if (read_only_ || checking_) return report_write_failure();
  const std::size_t len = layout_.record_length;
  const std::uint64_t offset = header_length_ + static_cast<std::uint64_t>(count_) * len;
  tail_written_ = false;
  // After a flush of our own the file ends with the end-of-file mark, where the records go.
  if (end_size_ == static_cast<long long>(offset) + 1) {
    tail_.assign(1, dbf::kEndOfFile);
    tail_size_ = end_size_;
    return 0;
  }
  const long long size = file_->size();
  if (size < 0) {
    report_error(kErrRead, {file_name_});
    return -1;
  }
  if (uncounted_stop(static_cast<long>((size - std::min<long long>(size, header_length_)) / len), Stopped::kAdd))
    return -1;
  // Past the count: at most the one record an add cut short, and perhaps part of another.
  tail_.resize(static_cast<std::size_t>(std::clamp<long long>(size - static_cast<long long>(offset), 0, 2 * len + 1)));
  if (!tail_.empty() && file_->read_at(offset, tail_.data(), tail_.size()) != static_cast<long>(tail_.size())) {
    report_error(kErrRead, {file_name_});
    return -1;
  }
  tail_size_ = size;
  return 0;
}

int Table::keep_rewritten(long recno) {
  if (rewritten_.count(recno)) return 0;
  std::vector<char> bytes(layout_.record_length);
  if (read_record(recno, bytes.data()) != 0) return -1;
  rewritten_.emplace(recno, std::move(bytes));
  return 0;
}

int Table::ensure_flag_durable() {
  if (flag_durable_) return 0;
  if (write_change_flag(true) != 0) return -1;
  if (file_->sync() != 0) return report_write_failure();
  flag_durable_ = true;
  unsynced_ = false;
  return 0;
}

void Table::release_flag(const unsigned char* head) {
  // Set for a change that was refused before anything of it was written: nothing else needs it.
  bool needed = !pending_.empty() || told_since_flush_ > 0 || unsynced_ || !rewritten_.empty() || mending_ ||
                      unsure_ || head[dbf::kChangeFlag] != 0;
  for (const auto& index : indexes_) needed = needed || index->unwritten_blocks() > 0;
  if (needed || head_[dbf::kChangeFlag] == 0) return;
  if (write_change_flag(false) == 0) flag_durable_ = false;
}

int Table::flush() {
  if (!file_) return 0;
  int result = write_changed();
  std::size_t blocks = 0;
  for (const auto& index : indexes_) blocks += index->unwritten_blocks();
  if (pending_.empty() && blocks == 0 && !unsynced_ && told_since_flush_ == 0) return result;
  // The header as the last flush left it (with the change flag as it is now, set when the
  // indexes are about to be written): what a failure puts back.
  unsigned char head[sizeof head_];
  bool done = (pending_.empty() && blocks == 0) || ensure_flag_durable() == 0;
  std::memcpy(head, head_, sizeof head);
  // What the log was told of the changes is durable before any of them is.
  if (done && change_log_ && change_log_->sync() != 0) done = false;
  for (std::size_t x = 0; done && x < indexes_.size(); ++x) done = indexes_[x]->write_back() == 0;
  const std::size_t len = layout_.record_length;
  const std::uint64_t offset = header_length_ + static_cast<std::uint64_t>(written_records()) * len;
  if (done && !pending_.empty()) {
    pending_.push_back(dbf::kEndOfFile);
    tail_written_ = unsynced_ = true;
    done = file_->write_at(offset, pending_.data(), pending_.size()) == 0;
    pending_.pop_back();
    drop_pages(offset, pending_.size() + 1);
    if (!done) report_write_failure();
    // Over a record an add cut short, the new records reach the disk before the count that
    // takes them in: a power loss in between must not leave it counting the old one.
    if (done && tail_.size() > 1 && file_->sync() != 0) {
      report_write_failure();
      done = false;
    }
    if (done) done = write_count() == 0;
  }
  if (done && file_->sync() != 0) {
    report_write_failure();
    done = false;
  }
  if (!done) {
    roll_back_flush(head);
    return -1;
  }
  for (const auto& index : indexes_) index->commit_writes();
  if (!pending_.empty()) end_size_ = static_cast<long long>(offset + pending_.size() + 1);
  pending_.clear();
  tail_.clear();
  tail_size_ = -1;
  tail_written_ = unsynced_ = false;
  rewritten_.clear();
  told_since_flush_ = 0;
  return result;
}

void Table::roll_back_flush(const unsigned char* head) {
  bool undone = true;
  const long written = written_records();
  const std::uint64_t offset = header_length_ + static_cast<std::uint64_t>(written) * layout_.record_length;
  if (tail_written_) {
    // A write that failed may have changed nothing, and fail again when it is put back: the
    // file holding the bytes is what counts.
    if (file_->truncate(static_cast<std::uint64_t>(tail_size_)) != 0 && file_->size() != tail_size_) undone = false;
    if (!tail_.empty() && file_->write_at(offset, tail_.data(), tail_.size()) != 0) {
      std::vector<char> there(tail_.size());
      undone = undone && file_->read_at(offset, there.data(), there.size()) == static_cast<long>(there.size()) &&
               there == tail_;
    }
    drop_pages(offset, pending_.size() + 1);
    if (restore_head(head) != 0) undone = false;
  }
  for (const auto& [recno, bytes] : rewritten_)
    if (write_raw(recno, bytes.data(), false) != 0 && !stored_bytes_are(recno, bytes.data())) undone = false;
  rewritten_.clear();
  for (const auto& index : indexes_)
    if (index->roll_back_writes() != 0) undone = false;
  count_ = written;
  pending_.clear();
  tail_.clear();
  tail_size_ = -1;
  tail_written_ = false;
  end_size_ = -1;
  if (recno_ > count_ || buffer_recno_ > count_) {
    blank_buffer();
    original_ = buffer_;
    buffer_recno_ = recno_ = 0;
    eof_ = true;
    changed_ = bof_ = false;
  }
  if (!undone) {
    report_write_failure();
    keep_change_flag();
  } else if (change_log_) {
    // Every change since the last flush is taken back whole: so is what the log was told.
    for (; told_since_flush_ > 0; --told_since_flush_) change_log_->change_abandoned(*this);
  }
  told_since_flush_ = 0;
}

int Table::cut_unfinished_change() {
  const std::size_t len = layout_.record_length;
  const std::uint64_t end = header_length_ + static_cast<std::uint64_t>(count_) * len;
  bool cut = false;
  if (overcounted_) {
    if (write_count() != 0) return -1;
    overcounted_ = false;
    cut = true;
  }
  if (stored_records() > count_ + 1) {
    const char mark = dbf::kEndOfFile;
    if (file_->truncate(end + 1) != 0 || file_->write_at(end, &mark, 1) != 0) return report_write_failure();
    drop_pages(end, 1);
    cut = true;
  }
  // Made durable at once: records cut off must not come back under a count written later.
  if (cut && file_->sync() != 0) return report_write_failure();
  unsynced_ = false;
  return 0;
}

}  // namespace dbase
