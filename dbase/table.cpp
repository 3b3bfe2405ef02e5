#include "dbase/table.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dbase/dbf_format.h"
#include "dbase/error.h"
#include "dbase/notice.h"
#include "dbase/numeric.h"
#include "dbase/pack_journal.h"
#include "dbase/waiting.h"

namespace dbase {
namespace {

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool same_fields(const RecordLayout& a, const RecordLayout& b) {
  if (a.record_length != b.record_length || a.fields.size() != b.fields.size()) return false;
  for (std::size_t i = 0; i < a.fields.size(); ++i) {
    const FieldInfo &x = a.fields[i], &y = b.fields[i];
    if (x.name != y.name || x.type != y.type || x.offset != y.offset || x.width != y.width || x.decimals != y.decimals)
      return false;
  }
  return true;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

std::unique_ptr<Table> Table::open(const std::string& path, bool lock_whole) {
  std::unique_ptr<Table> t(new Table);
  t->set_path(path);
  t->file_ = file_system().open(path);
  if (!t->file_) {
    report_error(kErrOpen, open_failure(t->file_name_, path));
    return nullptr;
  }
  // Nothing of the file is read before its lock is held. Opened without the lock of the run,
  // the table is locked only while its header is read.
  if (t->acquire_file_lock() != 0 || t->finish_opening() != 0) return nullptr;
  if (!lock_whole) {
    t->file_->unlock(kLockBase, 1);
    t->locked_ = false;
  }
  return t;
}

std::unique_ptr<Table> Table::open_read_only(const std::string& path) {
  std::unique_ptr<Table> t(new Table);
  t->set_path(path);
  t->read_only_ = true;
  t->file_ = file_system().open_read_only(path);
  if (!t->file_) {
    report_error(kErrOpen, open_failure(t->file_name_, path));
    return nullptr;
  }
  if (t->acquire_file_lock() != 0 || t->finish_opening() != 0) return nullptr;
  if (t->mending_)
    report_notice({"A change of " + t->file_name_ + " was cut short, so its indexes may be out of step with it.",
                   "Opened to be read only, each is checked against the records and used only if it agrees."});
  return t;
}

int Table::finish_opening() {
  if (read_header(true) != 0) return -1;
  // With the change flag set, the records past the count are what a change cut short left.
  if (mending_ && !read_only_ && cut_unfinished_change() != 0) return -1;
  if (const long stored = stored_records(); stored > count_ + 1 && !mending_) tell_uncounted(stored);
  buffer_.assign(layout_.record_length, ' ');
  original_ = buffer_;
  return 0;
}

int Table::refuse_pack_cut_short() {
  const PackCutShort pack = inspect_pack(path_);
  if (pack == PackCutShort::kNone) return 0;
  std::string found = "A pack of " + file_name_ + " was cut short after its commit.", mends = "finishes it";
  if (pack == PackCutShort::kNotCommitted) {
    found = "A pack of " + file_name_ + " was cut short before its commit.";
    mends = "undoes it";
  } else if (pack == PackCutShort::kUnreadable) {
    found = "The journal of a pack of " + file_name_ + " (" + file_name_ + ".jnl) cannot be read.";
    mends = "has dealt with it";
  }
  report_notice({found, "Opened to be read only, the table is not used until an opening that may write " + mends +
                            "."});
  report_error(kErrOpen, {file_name_});
  return -1;
}

std::unique_ptr<Table> Table::open_to_check(const std::string& path, CheckState* state) {
  *state = CheckState{};
  std::unique_ptr<Table> t(new Table);
  t->set_path(path);
  t->checking_ = true;
  // The lock is taken on the file the name stands for, as open() takes it.
  for (;;) {
    t->file_ = file_system().open_read_only(path);
    if (!t->file_) {
      report_error(kErrOpen, open_failure(t->file_name_, path));
      return nullptr;
    }
    const int r = t->file_->lock_shared(kLockBase, 1);
    if (r == 1) {
      state->held = true;
      return nullptr;
    }
    if (r < 0) {
      report_error(kErrLock, {"errno", std::to_string(errno)});
      return nullptr;
    }
    if (names_same_file(*t->file_, path)) break;
  }
  state->pack = inspect_pack(path);
  if (t->read_header(true) != 0) {
    state->fault = t->header_fault_;
    return nullptr;
  }
  state->change_cut_short = t->mending_;
  state->stored = t->stored_records();
  t->buffer_.assign(t->layout_.record_length, ' ');
  t->original_ = t->buffer_;
  return t;
}

void Table::set_path(const std::string& path) {
  path_ = path;
  file_name_ = upper(base_name(path));
  name_ = file_name_.substr(0, file_name_.rfind('.'));
}

int Table::read_header(bool first) {
  overcounted_ = false;
  const long long size = file_->size();
  unsigned char head[dbf::kHeaderSize];
  if (size < dbf::kHeaderSize || file_->read_at(0, head, sizeof head) != dbf::kHeaderSize) {
    header_fault_ = "the file is shorter than a table's header (" + std::to_string(size < 0 ? 0 : size) + " bytes)";
    report_error(kErrData, {file_name_});
    return -1;
  }
  const int header_length = std::max(dbf::header_length_of(head), dbf::kHeaderSize);
  std::vector<unsigned char> bytes(std::min<long long>(header_length, size));
  if (file_->read_at(0, bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) {
    report_error(kErrRead, {file_name_});
    return -1;
  }
  dbf::Header header;
  switch (dbf::decode_header(bytes, size, header)) {
    case dbf::HeaderFault::kNone: break;
    case dbf::HeaderFault::kRecordTooLong:
      header_fault_ = "its records would be longer than " + std::to_string(dbf::kMaxRecordLength) + " bytes";
      report_error(kErrRecordLength, {file_name_});
      return -1;
    case dbf::HeaderFault::kNotDatabase:
      header_fault_ = "its header does not describe a table";
      report_error(kErrData, {file_name_});
      return -1;
    case dbf::HeaderFault::kShortFile: {
      const long long room = (size - header.header_length) / header.record_length;
      // With the change flag set, the count of a flush that a power loss cut short, which
      // reached the disk before all of its records did: the records the file holds stand.
      if (head[dbf::kChangeFlag] != 0 && room >= 0) {
        header.record_count = static_cast<std::uint32_t>(room);
        overcounted_ = true;
        break;
      }
      header_fault_ = "its header counts " + std::to_string(header.record_count) + " records of " +
                      std::to_string(header.record_length) + " bytes, but the file holds only " +
                      std::to_string(room < 0 ? 0 : room);
      report_error(kErrData, {file_name_});
      return -1;
    }
  }
  // Field handles and open indexes hold field positions: the fields must stay as they were.
  if (!first && !same_fields(header.layout, layout_)) {
    header_fault_ = "its fields have changed";
    report_error(kErrData, {file_name_});
    return -1;
  }
  layout_ = std::move(header.layout);
  header_length_ = header.header_length;
  count_ = header.record_count;
  std::memcpy(head_, head, sizeof head_);
  mending_ = head[dbf::kChangeFlag] != 0;
  flag_durable_ = false;  // set, it may be what a killed copy wrote and never synced
  end_size_ = -1;
  cache_drop();
  return 0;
}

int Table::create(const std::string& path, const std::vector<FieldSpec>& fields) {
  const std::string file_name = upper(base_name(path));
  RecordLayout layout;
  for (const FieldSpec& s : fields) {
    layout.fields.push_back({upper(s.name), s.type, layout.record_length, s.width, s.decimals});
    layout.record_length += s.width;
  }
  if (layout.record_length > dbf::kMaxRecordLength) {
    report_error(kErrRecordLength, {file_name});
    return -1;
  }
  std::unique_ptr<File> f = file_system().create(path);
  if (!f) {
    report_error(kErrCreate, {file_name});
    return -1;
  }
  std::vector<unsigned char> bytes = dbf::encode_header(layout, 0);
  bytes.push_back(static_cast<unsigned char>(dbf::kEndOfFile));
  if (f->write_at(0, bytes.data(), bytes.size()) != 0 || f->sync() != 0) {
    report_error(kErrWrite, {file_name});
    return -1;
  }
  file_system().sync_directory(path);
  return 0;
}

Table::~Table() { (void)close(); }

int Table::close() {
  if (!file_) return 0;
  cache_drop();  // the mapping goes with the file
  if (checking_ || read_only_) {  // nothing was written; letting go of the file releases its lock
    indexes_.clear();
    file_.reset();
    return 0;
  }
  int r = flush();
  // The indexes reach the disk (flush() wrote their blocks without syncing them).
  for (auto& index : indexes_)
    if (index->flush() != 0) r = -1;
  if (head_[dbf::kChangeFlag] != 0 && locked_) {
    // The flag is cleared only once every index has reached the disk, and, when it was found
    // set, when every index of the table has been rebuilt (unsure_ otherwise: see
    // mend_indexes).
    mending_ = false;
    if (r != 0) unsure_ = true;
    if (write_change_flag(false) != 0 || file_->sync() != 0) r = -1;
    flag_durable_ = false;
  }
  indexes_.clear();
  if (locked_) file_->unlock(kLockBase, 1);
  (void)unlock_all();  // reported; the file is let go below, and its locks with it
  file_.reset();
  return r;
}

long Table::stored_records() {
  const long long size = file_->size();
  const long in_file = size <= header_length_ ? 0 : static_cast<long>((size - header_length_) / layout_.record_length);
  // Records appended since the last flush are the file's as soon as it is flushed.
  return pending_.empty() ? in_file : std::max(in_file, count_);
}

int Table::acquire_file_lock() {
  for (;;) {
    const LockKind kind = read_only_ ? LockKind::kShared : LockKind::kExclusive;
    const int r = lock_waiting(*file_, kLockBase, 1, file_name_, kind);
    if (r == kLockGaveUp) return -1;
    if (r != kLockGranted) {
      report_error(kErrLock, {"errno", std::to_string(errno)});
      return -1;
    }
    locked_ = true;
    if (names_same_file(*file_, path_)) {
      if (read_only_) return refuse_pack_cut_short();
      // A pack that a crash cut short is finished or undone before anything is read; a new
      // table file that no journal names is a leftover, since every pack names its own.
      if (recover_pack(path_, file_name_, &file_) == PackRecovery::kFailed) return -1;
      cache_drop();  // the file may be another one now
      FileSystem& fs = file_system();
      if (fs.exists(path_ + ".pack")) fs.remove(path_ + ".pack");
      return 0;
    }
    // Another copy renamed a new file over this one while we waited (a pack): the name
    // stands for that file now. Letting go of the old one releases its lock.
    locked_ = false;
    record_locks_.clear();
    cache_drop();
    file_ = read_only_ ? file_system().open_read_only(path_) : file_system().open(path_);
    if (!file_) {
      report_error(kErrOpen, open_failure(file_name_, path_));
      return -1;
    }
  }
}

int Table::hold_file_lock() {
  if (locked_) return 0;
  if (flush() != 0 || acquire_file_lock() != 0) return -1;
  // Whatever was read while another copy could write is read again now.
  int result = read_header(false);
  if (result == 0 && mending_ && cut_unfinished_change() != 0) result = -1;
  for (auto& index : indexes_) {
    if (index->reopen(layout_) != 0) result = -1;
    index->remove_left_rebuild();  // as attach_index does under the lock
  }
  blank_buffer();
  original_ = buffer_;
  buffer_recno_ = recno_ = 0;
  eof_ = true;
  changed_ = bof_ = false;
  if (mending_ && (result != 0 || mend_indexes(0) != 0)) {
    unsure_ = true;
    result = -1;
  }
  if (result == 0) tell_if_referred();
  return result;
}

int Table::mend_indexes(std::size_t from) {
  if (rebuild_indexes(from) == 0) return 0;
  unsure_ = true;
  return -1;
}

void Table::index_left_unmended() {
  if (mending_) unsure_ = true;
}

int Table::attach_index(std::unique_ptr<Index> index) {
  // Under the lock, a rebuilt file of this index still beside it was left by a copy that
  // died before renaming it (a pack's journal has been dealt with by then).
  if (locked_ && !read_only_) index->remove_left_rebuild();
  indexes_.push_back(std::move(index));
  const int position = static_cast<int>(indexes_.size()) - 1;
  if (mending_ && read_only_) {  // it cannot be rebuilt: it is used only as long as it agrees
    std::string why;
    if (check_index(static_cast<std::size_t>(position), &why) != 0) {
      report_error(kErrIndexOutOfDate, {indexes_.back()->file_name(), why});
      indexes_.pop_back();
      return -1;
    }
  } else if (mending_ && locked_) {
    // A rebuild that fails is reported, and leaves the change flag set (mend_indexes): the
    // index is attached all the same, as the crash left it.
    (void)mend_indexes(static_cast<std::size_t>(position));
  }
  tell_if_referred();
  return position;
}

// One record past the count is what an add cut short leaves, and the next add writes over it;
// but not one that an index refers to, which a header counting one too few leaves. With the
// change flag set, the indexes are rebuilt from the counted records instead. Only under the
// lock: without it, another copy may be between an add's index entries and its count.
void Table::tell_if_referred() {
  if (checking_ || mending_ || !locked_ || uncounted_told_) return;
  const long stored = stored_records();
  if (stored == count_ + 1 && !index_holding(stored).empty()) tell_uncounted(stored);
}

void Table::tell_uncounted(long stored) {
  uncounted_told_ = true;
  report_notice({file_name_ + " holds " + std::to_string(stored) + " records, but its header counts " +
                     std::to_string(count_) + ".",
                 "Only those " + std::to_string(count_) + " can be used, and none can be added."});
}

std::string Table::index_holding(long recno) {
  if (indexes_.empty() || recno < 1 || recno > stored_records()) return "";
  std::vector<char> bytes(layout_.record_length);
  if (read_record(recno, bytes.data()) != 0) return "";
  std::string key;
  // The first entry not below (key, recno) is of record recno when the index refers to it.
  // The cursor moved is found again by the next move (positioned_on).
  for (const auto& index : indexes_)
    if (index->make_key(bytes.data(), key) == 0 && index->seek(key, static_cast<std::uint32_t>(recno)) == recno)
      return index->file_name();
  return "";
}

int Table::read_stored_record(long recno, char* out) {
  if (recno < 1 || recno > stored_records()) {
    report_error(kErrRead, {file_name_});
    return -1;
  }
  return read_record(recno, out);
}

int Table::count_for_check(long n) {
  if (!checking_ || n < count_ || n > stored_records()) return -1;
  count_ = n;
  return 0;
}

int Table::correct_count(long n) {
  if (!holds_lock() || n <= count_ || n > stored_records()) {
    report_error(kErrWrite, {file_name_});
    return -1;
  }
  unsigned char head[sizeof head_];
  std::memcpy(head, head_, sizeof head);
  const long was = count_;
  count_ = n;
  if (write_count() == 0) {
    if (file_->sync() == 0) return 0;
    report_write_failure();
    (void)restore_head(head);  // the count written may or may not have reached the disk
  }
  count_ = was;
  return -1;
}

int Table::select_index(int position) {
  const int previous = selected_;
  selected_ = position >= 0 && position < static_cast<int>(indexes_.size()) ? position : -1;
  return previous;
}

// --- record bytes ------------------------------------------------------------------------
//
// A record's bytes lie at header_length + (recno - 1) * record_length, read out of the file
// mapped for reading: no copy of the file is kept of our own. Writes still go through the file
// (write_raw, append), and the shared mapping sees them at once. The mapping reaches past the
// file's end, so that records added since are read without mapping it again: a record past
// readable_ asks the file for its size first, and the file is mapped again when it has grown
// past the mapping. Where it cannot be mapped, records are read through a window of the file.

namespace {

constexpr std::size_t kWindowPage = 4096;
constexpr std::size_t kWindowBytes = 64 * 1024;  // read at a time on from the window's end

// The length to map a file of size bytes with: room for it to grow by a quarter (a mebibyte
// at least), in whole pages.
std::size_t mapping_length(std::uint64_t size) {
  const std::uint64_t room = std::max<std::uint64_t>(size / 4, std::uint64_t{1} << 20);
  return static_cast<std::size_t>((size + room + kWindowPage - 1) / kWindowPage * kWindowPage);
}

}  // namespace

void Table::cache_drop() {
  map_.reset();
  map_data_ = nullptr;
  readable_ = 0;
  map_refused_ = false;
  window_length_ = 0;
}

void Table::drop_pages(std::uint64_t offset, std::size_t n) {
  readable_ = std::min(readable_, offset);
  if (offset < window_at_ + window_length_ && window_at_ < offset + n) window_length_ = 0;
}

void Table::prefetch_record(long recno) const {
  if (recno > written_records()) return;
  const std::uint64_t offset = header_length_ + static_cast<std::uint64_t>(recno - 1) * layout_.record_length;
  if (offset + layout_.record_length > readable_) return;
  __builtin_prefetch(map_data_ + offset);
  __builtin_prefetch(map_data_ + offset + layout_.record_length - 1);
}

int Table::read_record(long recno, char* out) {
  if (recno > written_records() && recno <= count_) return read_pending(recno, out);
  const std::size_t len = layout_.record_length;
  const std::uint64_t offset = header_length_ + static_cast<std::uint64_t>(recno - 1) * len;
  if (offset + len <= readable_) {
    if (!map_->copy_out(offset, out, len)) return lost_record();
    // The last page of a file cut short under the mapping reads as zeros past the new end:
    // a record with a NUL at either end is checked against the file's length.
    if (out[0] != 0 && out[len - 1] != 0) return 0;
  }
  return read_unmapped(offset, out);
}

int Table::read_unmapped(std::uint64_t offset, char* out) {
  if (map_refused_) return read_through_window(offset, out);
  const std::size_t len = layout_.record_length;
  const long long size = file_->size();
  if (size < 0 || static_cast<std::uint64_t>(size) < offset + len) {
    readable_ = std::min<std::uint64_t>(readable_, size < 0 ? 0 : size);
    report_error(kErrRead, {file_name_});
    return -1;
  }
  if (!map_ || static_cast<std::uint64_t>(size) > map_->length()) {
    cache_drop();
    map_ = file_->map(mapping_length(static_cast<std::uint64_t>(size)));
    if (!map_) {
      map_refused_ = true;
      return read_through_window(offset, out);
    }
    map_data_ = map_->data();
  }
  readable_ = static_cast<std::uint64_t>(size);
  return map_->copy_out(offset, out, len) ? 0 : lost_record();
}

// Part of the mapping is gone (the file was cut short under it): the read fails, and the next
// one maps the file as it is then.
int Table::lost_record() {
  cache_drop();
  report_error(kErrRead, {file_name_});
  return -1;
}

int Table::read_through_window(std::uint64_t offset, char* out) {
  const std::size_t len = layout_.record_length;
  const std::uint64_t end = offset + len;
  if (offset < window_at_ || end > window_at_ + window_length_) {
    // On from the window (a walk in record order): a large read; elsewhere, the page or so
    // that holds the record.
    const bool onward = window_length_ > 0 && offset >= window_at_ && offset <= window_at_ + window_length_;
    const std::uint64_t start = offset / kWindowPage * kWindowPage;
    const std::size_t want = std::max<std::size_t>(onward ? kWindowBytes : kWindowPage,
                                                   (end - start + kWindowPage - 1) / kWindowPage * kWindowPage);
    if (window_.size() < want) window_.resize(want);
    window_length_ = 0;
    const long got = file_->read_at(start, window_.data(), want);
    if (got < 0 || static_cast<std::uint64_t>(got) < end - start) {
      report_error(kErrRead, {file_name_});
      return -1;
    }
    window_at_ = start;
    window_length_ = static_cast<std::size_t>(got);
  }
  std::memcpy(out, window_.data() + (offset - window_at_), len);
  return 0;
}

int Table::write_raw(long recno, const char* record, bool keep) {
  const std::size_t len = layout_.record_length;
  if (recno > written_records()) {
    std::memcpy(pending_.data() + static_cast<std::size_t>(recno - written_records() - 1) * len, record, len);
    return 0;
  }
  if (keep && keep_rewritten(recno) != 0) return -1;
  unsynced_ = true;
  const std::uint64_t offset = header_length_ + static_cast<std::uint64_t>(recno - 1) * len;
  if (file_->write_at(offset, record, len) != 0) {
    drop_pages(offset, len);  // some of it may have been written
    return report_write_failure();
  }
  // The mapping sees the write; the window is kept in step with it.
  const std::uint64_t from = std::max(offset, window_at_), to = std::min(offset + len, window_at_ + window_length_);
  if (from < to) std::memcpy(window_.data() + (from - window_at_), record + (from - offset), to - from);
  return 0;
}

int Table::report_write_failure() {
  report_error(kErrWrite, {file_name_});
  return -1;
}

int Table::write_count() {
  unsigned char head[sizeof head_];
  std::memcpy(head, head_, sizeof head);
  dbf::encode_count(head + 1, static_cast<std::uint32_t>(count_));
  return restore_head(head);
}

int Table::restore_head(const unsigned char* saved) {
  unsynced_ = true;
  if (file_->write_at(1, saved + 1, sizeof head_ - 1) != 0) return report_write_failure();
  std::memcpy(head_, saved, sizeof head_);
  return 0;
}

int Table::write_change_flag(bool changing) {
  const unsigned char flag = changing || mending_ || unsure_ ? 1 : 0;
  if (head_[dbf::kChangeFlag] == flag) return 0;
  unsynced_ = true;
  if (file_->write_at(dbf::kChangeFlag, &flag, 1) != 0) return report_write_failure();
  head_[dbf::kChangeFlag] = flag;
  return 0;
}

// --- fields --------------------------------------------------------------------------------

void Table::blank_buffer() {
  std::fill(buffer_.begin(), buffer_.end(), ' ');
}

std::string_view Table::field_text(int field) const {
  const FieldInfo& f = layout_.fields[field];
  return std::string_view(buffer_.data() + f.offset, f.width);
}

double Table::field_number(int field) const {
  const FieldInfo& f = layout_.fields[field];
  const std::string_view text = field_text(field);
  if (f.type == 'D') return static_cast<double>(date_to_day(text));
  return parse_number(text);
}

int Table::write_field_text(int field, std::string_view text) {
  const FieldInfo& f = layout_.fields[field];
  char* dest = buffer_.data() + f.offset;
  const std::size_t n = std::min<std::size_t>(text.size(), f.width);
  std::memcpy(dest, text.data(), n);
  std::memset(dest + n, ' ', f.width - n);
  changed_ = true;
  return 0;
}

int Table::write_field_number(int field, double value) {
  const FieldInfo& f = layout_.fields[field];
  if (f.type == 'D') return write_field_text(field, day_to_date(whole_number(value)));
  if (f.type == 'C') return write_field_text(field, format_number(value, f.width, 0));
  return write_field_text(field, format_number(value, f.width, f.decimals));
}

}  // namespace dbase
