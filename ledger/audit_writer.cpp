// The writer of AUDIT.LOG (audit_log.h), and the reconciling of its newest entries.
//
// An entry goes into the file before its change goes into the table, so that a kill between
// the two leaves the entry and no change (which the next opening cuts, reconcile_audit_log),
// never a change without its entry. Where the file has a descriptor, the entries are copied
// into a shared mapping of room taken ahead at the end of the file (kRoom bytes at a time,
// allocated, so that a full disk refuses the room and never the copy): the bytes are in the
// system's cache as soon as they are copied, as they would be after a write, without a
// system call for each entry. They are copied in address order, so that a kill part way
// leaves the start of the entry and zeros after it, the torn tail a write cut short leaves. The room beyond the newest entry is zeros, which the reader
// takes for no entry; it is cut off when the log is closed, and by the next writer after a
// kill. Without a descriptor (or room), each entry is written with one write.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dbase/error.h"
#include "dbase/table.h"
#include "ledger/audit_format.h"
#include "ledger/audit_log.h"

namespace ledger {

using namespace audit;

namespace {

// The lock the writer holds on the log, on a byte far past any offset it writes.
constexpr std::uint64_t kWriterLock = 1000000000ULL;
// The room taken ahead at a time: a multiple of every page size.
constexpr std::uint64_t kRoom = 1u << 20;

// Writes the payload's head (kind to record length) at p; returns its length.
std::size_t put_head(unsigned char* p, char kind, std::uint64_t id, const std::string& table, long recno,
                     std::size_t len) {
  const std::string& actor = audit_actor();
  const std::size_t actor_size = std::min<std::size_t>(actor.size(), 0xFFFF);
  const std::size_t table_size = std::min<std::size_t>(table.size(), 0xFF);
  p[0] = static_cast<unsigned char>(kind);
  put_u64(p + 1, id);
  put_u64(p + 9, static_cast<std::uint64_t>(static_cast<std::int64_t>(dbase::file_system().now())));
  put_u16(p + 17, static_cast<std::uint16_t>(actor_size));
  std::size_t at = kHead;
  std::memcpy(p + at, actor.data(), actor_size);
  at += actor_size;
  p[at++] = static_cast<unsigned char>(table_size);
  std::memcpy(p + at, table.data(), table_size);
  at += table_size;
  put_u32(p + at, static_cast<std::uint32_t>(recno));
  put_u32(p + at + 4, static_cast<std::uint32_t>(len));
  return at + 8;
}

std::size_t head_size(const std::string& table) {
  return kHead + std::min<std::size_t>(audit_actor().size(), 0xFFFF) + 1 + std::min<std::size_t>(table.size(), 0xFF) +
         8;
}

// Copies n bytes in address order, one store after the other, so that a copy a kill stops
// part way leaves a prefix of the bytes, as a write cut short does (the library's copy may
// store its first bytes last, which would leave a frame without its length and bytes after).
void copy_in_order(unsigned char* dst, const unsigned char* src, std::size_t n) {
  volatile unsigned char* d = dst;
  std::size_t i = 0;
  for (; i < n && reinterpret_cast<std::uintptr_t>(dst + i) % 8 != 0; ++i) d[i] = src[i];
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, src + i, 8);
    *reinterpret_cast<volatile std::uint64_t*>(dst + i) = word;
  }
  for (; i < n; ++i) d[i] = src[i];
}

// Writes the magic at the start of a file: 0 or -1.
int write_magic(dbase::File& f) {
  return f.write_at(0, kAuditMagic, kAuditMagicSize) == 0 && f.sync() == 0 ? 0 : -1;
}

}  // namespace

int AuditLog::create(const std::string& path) {
  dbase::FileSystem& fs = dbase::file_system();
  std::unique_ptr<dbase::File> f = fs.create(path);
  if (!f) {
    dbase::report_error(dbase::kErrCreate, {kAuditLogName});
    return -1;
  }
  if (write_magic(*f) != 0) {
    f.reset();
    fs.remove(path);
    dbase::report_error(dbase::kErrWrite, {kAuditLogName});
    return -1;
  }
  (void)fs.sync_directory(path);
  return 0;
}

AuditLog::AuditLog() = default;

AuditLog::~AuditLog() {
  if (!file_) return;
  (void)sync();
  unmap();
  // The room taken ahead goes: a closed log ends with its newest entry.
  if (file_size_ > size_ && file_->truncate(size_) == 0) (void)file_->sync();
  file_->unlock(kWriterLock, 1);
}

std::unique_ptr<AuditLog> AuditLog::open(const std::string& path, bool create, std::string* why) {
  dbase::FileSystem& fs = dbase::file_system();
  std::unique_ptr<AuditLog> log(new AuditLog);
  log->path_ = path;
  log->hasher_ = std::make_unique<AuditHasher>();
  if (!fs.exists(path)) {
    if (!create) return *why = "there is no " + path, nullptr;
    std::unique_ptr<dbase::File> f = fs.create(path);
    if (!f) return *why = path + " cannot be created", nullptr;
    if (write_magic(*f) != 0) {
      f.reset();
      fs.remove(path);
      return *why = path + " cannot be written", nullptr;
    }
    (void)fs.sync_directory(path);
  }
  log->file_ = fs.open(path);
  if (!log->file_) return *why = path + " cannot be opened", nullptr;
  const int lock = log->file_->lock(kWriterLock, 1, false);
  if (lock != 0) {
    log->file_.reset();
    return *why = lock == 1 ? path + " is being written by another copy" : path + " cannot be locked", nullptr;
  }
  const long long size = log->file_->size();
  if (size < 0) return *why = path + " cannot be read", nullptr;
  // The magic cut short: the log was being made when its maker stopped.
  if (static_cast<std::uint64_t>(size) < kAuditMagicSize) {
    char head[kAuditMagicSize];
    if (log->file_->read_at(0, head, static_cast<std::size_t>(size)) != size ||
        std::memcmp(head, kAuditMagic, static_cast<std::size_t>(size)) != 0)
      return *why = path + " is not an audit log", nullptr;
    if (write_magic(*log->file_) != 0) return *why = path + " cannot be written", nullptr;
  }
  const int end = log->find_end();
  if (end < 0) return *why = path + " cannot be read", nullptr;
  if (end > 0) return *why = path + " is damaged: its entries cannot be followed to its end", nullptr;
  log->fd_ = log->file_->descriptor();
  return log;
}

// Whether a frame of n payload bytes ends at end, its hash agreeing with the frame before it;
// then its id is *id and its hash *hash.
bool AuditLog::frame_ends_at(std::uint64_t end, std::uint64_t* id, unsigned char* hash) {
  if (end < kAuditMagicSize + kFrameExtra) return false;
  unsigned char tail[4];
  if (file_->read_at(end - 4, tail, 4) != 4) return false;
  const std::uint64_t n = get_u32(tail);
  if (n + kFrameExtra > end - kAuditMagicSize) return false;
  const std::uint64_t start = end - n - kFrameExtra;
  std::vector<unsigned char> frame(n + kFrameExtra);
  unsigned char prev[kHashSize] = {}, computed[kHashSize];
  if (file_->read_at(start, frame.data(), frame.size()) != static_cast<long>(frame.size()) || get_u32(frame.data()) != n)
    return false;
  if (start > kAuditMagicSize &&
      (start < kAuditMagicSize + kFrameExtra ||
       file_->read_at(start - 4 - kHashSize, prev, kHashSize) != static_cast<long>(kHashSize)))
    return false;
  AuditEntry e;
  std::string why;
  if (!hasher_->hash(prev, kHashSize, frame.data(), 4 + n, computed) ||
      std::memcmp(computed, frame.data() + 4 + n, kHashSize) != 0 || !parse_payload(frame.data() + 4, n, &e, &why))
    return false;
  *id = e.id;
  std::memcpy(hash, computed, kHashSize);
  return true;
}

// From the end: past the zeros of room a stopped writer left, the newest frame, its hash
// checked against the frame before it. When that fails (a torn tail, or an entry that is not
// what it was), the frames are followed from the start. What follows the newest whole entry
// is cut off.
int AuditLog::find_end() {
  const long long size = file_->size();
  if (size < static_cast<long long>(kAuditMagicSize)) return -1;
  char magic[kAuditMagicSize];
  if (file_->read_at(0, magic, kAuditMagicSize) != static_cast<long>(kAuditMagicSize)) return -1;
  if (std::memcmp(magic, kAuditMagic, kAuditMagicSize) != 0) return 1;
  const auto usize = static_cast<std::uint64_t>(size);
  // The end of what is not zeros, a block at a time from the end.
  std::uint64_t filled = usize;
  std::vector<unsigned char> block(64 * 1024);
  while (filled > kAuditMagicSize) {
    const std::uint64_t from = std::max<std::uint64_t>(kAuditMagicSize, filled - std::min<std::uint64_t>(filled, block.size()));
    const std::size_t n = static_cast<std::size_t>(filled - from);
    if (file_->read_at(from, block.data(), n) != static_cast<long>(n)) return -1;
    const std::uint64_t in_block = content_end(block.data(), n);
    filled = from + in_block;
    if (in_block > 0) break;
  }
  std::uint64_t end = kAuditMagicSize, id = 0;
  unsigned char hash[kHashSize] = {};
  bool found = filled == kAuditMagicSize;
  // The newest frame ends with its length, whose last bytes may be zeros.
  for (std::uint64_t e = filled; !found && e <= std::min(usize, filled + 3); ++e)
    if (frame_ends_at(e, &id, hash)) found = true, end = e;
  if (!found) {
    // Frame by frame from the start, by their lengths: a frame whose hash does not agree is the
    // check's to report, and is not cut, unless nothing but zeros follows it.
    std::vector<unsigned char> bytes(usize);
    if (file_->read_at(0, bytes.data(), bytes.size()) != size) return -1;
    std::uint64_t at = kAuditMagicSize;
    const unsigned char* last_hash = nullptr;
    unsigned char prev[kHashSize] = {}, computed[kHashSize];
    while (at < filled) {
      std::uint32_t n = 0;
      const Frame frame = frame_at(bytes.data() + at, usize - at, &n);
      const bool last = frame == Frame::kIncomplete || at + kFrameExtra + n >= filled;
      bool whole = frame == Frame::kWhole && hasher_->hash(prev, kHashSize, bytes.data() + at, 4 + n, computed) &&
                   std::memcmp(computed, bytes.data() + at + 4 + n, kHashSize) == 0;
      if (!whole && last) break;  // the torn tail
      AuditEntry e;
      std::string why;
      if (frame != Frame::kWhole || !parse_payload(bytes.data() + at + 4, n, &e, &why)) return 1;
      id = e.id;
      last_hash = bytes.data() + at + 4 + n;
      std::memcpy(prev, last_hash, kHashSize);
      at += kFrameExtra + n;
    }
    end = at;
    if (last_hash) std::memcpy(hash, last_hash, kHashSize);
  }
  if (end < usize) {
    if (file_->truncate(end) != 0 || file_->sync() != 0) return -1;
    cut_bytes_ = usize - end;
  }
  size_ = file_size_ = end;
  next_id_ = id + 1;
  std::memcpy(last_hash_, hash, kHashSize);
  return 0;
}

int AuditLog::newest(AuditEntry* entry) {
  if (size_ <= kAuditMagicSize) return 1;
  unsigned char tail[4];
  if (file_->read_at(size_ - 4, tail, 4) != 4) return -1;
  const std::uint32_t n = get_u32(tail);
  std::vector<unsigned char> payload(n);
  if (n + kFrameExtra > size_ - kAuditMagicSize ||
      file_->read_at(size_ - kFrameExtra - n + 4, payload.data(), n) != static_cast<long>(n))
    return -1;
  std::string why;
  return parse_payload(payload.data(), n, entry, &why) ? 0 : -1;
}

int AuditLog::cut_newest() {
  if (size_ <= kAuditMagicSize) return 0;
  unsigned char tail[4], prev[kHashSize] = {};
  if (file_->read_at(size_ - 4, tail, 4) != 4) return report_failure(dbase::kErrRead), -1;
  const std::uint64_t n = get_u32(tail);
  if (n + kFrameExtra > size_ - kAuditMagicSize) return report_failure(dbase::kErrRead), -1;
  const std::uint64_t start = size_ - n - kFrameExtra;
  if (start > kAuditMagicSize && file_->read_at(start - 4 - kHashSize, prev, kHashSize) != static_cast<long>(kHashSize))
    return report_failure(dbase::kErrRead), -1;
  // The room goes with the entry: no mapping may reach past the end of the file.
  unmap();
  if (file_->truncate(start) != 0 || file_->sync() != 0) return report_failure(dbase::kErrWrite), -1;
  size_ = file_size_ = start;
  next_id_ = next_id_ > 1 ? next_id_ - 1 : 1;
  std::memcpy(last_hash_, prev, kHashSize);
  return 0;
}

void AuditLog::report_failure(int code) { dbase::report_error(code, {kAuditLogName}); }

void AuditLog::unmap() {
  if (map_) munmap(map_, kRoom);
  map_ = nullptr;
  map_start_ = map_end_ = 0;
}

// Room for the bytes up to need_end in a mapping: the file grown (allocated) to a whole
// window from the page of the newest entry's end, and that window mapped. False when there is
// no descriptor, the entry is larger than a window, or the room cannot be had (a full disk):
// the entry is then written.
bool AuditLog::make_room(std::uint64_t need_end) {
  if (fd_ < 0) return false;
  const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const std::uint64_t start = size_ / page * page, end = start + kRoom;
  if (need_end > end || kRoom % page != 0) return false;
  unmap();
  if (end > file_size_) {
    if (posix_fallocate(fd_, static_cast<off_t>(file_size_), static_cast<off_t>(end - file_size_)) != 0) {
      (void)file_->truncate(file_size_);  // what was taken of it
      return false;
    }
    file_size_ = end;
  }
  void* at = mmap(nullptr, kRoom, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(start));
  if (at == MAP_FAILED) return false;
  map_ = static_cast<unsigned char*>(at);
  map_start_ = start;
  map_end_ = end;
  return true;
}

// frame_ holds the hash of the entry before at 0..31 (hashed, not written), then the frame
// from 32: n at 32, the payload from 36, the hash and n after it.
int AuditLog::append_frame(std::size_t payload_size) {
  const auto n = static_cast<std::uint32_t>(payload_size);
  const std::uint64_t length = kFrameExtra + n;
  unsigned char* f = frame_.data();
  std::memcpy(f, last_hash_, kHashSize);
  put_u32(f + kHashSize, n);
  unsigned char* hash = f + kHashSize + 4 + n;
  if (!hasher_->hash(f, kHashSize + 4 + n, nullptr, 0, hash)) return report_failure(dbase::kErrWrite), -1;
  put_u32(hash + kHashSize, n);
  if ((map_ && size_ + length <= map_end_) || make_room(size_ + length)) {
    copy_in_order(map_ + (size_ - map_start_), f + kHashSize, length);
  } else if (file_->write_at(size_, f + kHashSize, length) == 0) {
    file_size_ = std::max(file_size_, size_ + length);
  } else {
    // A write that failed may have written part of the entry: the file ends as it did.
    unmap();
    (void)file_->truncate(size_);
    file_size_ = size_;
    report_failure(dbase::kErrWrite);
    return -1;
  }
  size_ += length;
  ++next_id_;
  std::memcpy(last_hash_, hash, kHashSize);
  unsynced_ = true;
  return 0;
}

int AuditLog::record_changing(const dbase::Table& table, long recno, const char* before, const char* after) {
  const std::size_t len = table.layout().record_length;
  const std::size_t payload = head_size(table.name()) + (before ? 2 : 1) * len;
  if (frame_.size() < kHashSize + kFrameExtra + payload) frame_.resize(kHashSize + kFrameExtra + payload);
  unsigned char* p = frame_.data() + kHashSize + 4;
  std::size_t at = put_head(p, before ? 'C' : 'A', next_id_, table.name(), recno, len);
  if (before) {
    std::memcpy(p + at, before, len);
    at += len;
  }
  std::memcpy(p + at, after, len);
  return append_frame(payload);
}

int AuditLog::records_removing(const dbase::Table& table, long count_before,
                               const std::vector<std::pair<long, std::string>>& removed) {
  const std::size_t len = table.layout().record_length;
  const std::size_t payload = head_size(table.name()) + 8 + removed.size() * (4 + len);
  if (frame_.size() < kHashSize + kFrameExtra + payload) frame_.resize(kHashSize + kFrameExtra + payload);
  unsigned char* p = frame_.data() + kHashSize + 4;
  std::size_t at = put_head(p, 'P', next_id_, table.name(), 0, len);
  put_u32(p + at, static_cast<std::uint32_t>(count_before));
  put_u32(p + at + 4, static_cast<std::uint32_t>(removed.size()));
  at += 8;
  for (const auto& [recno, bytes] : removed) {
    put_u32(p + at, static_cast<std::uint32_t>(recno));
    std::memcpy(p + at + 4, bytes.data(), std::min(len, bytes.size()));
    at += 4 + len;
  }
  const int r = append_frame(payload);
  // A pack's entry may be large: its buffer is not kept for the entries after it.
  if (frame_.size() > (1u << 20)) std::vector<unsigned char>().swap(frame_);
  return r;
}

void AuditLog::change_abandoned(const dbase::Table&) { (void)cut_newest(); }

int AuditLog::sync() {
  if (!unsynced_) return 0;
  // The copies into the mapping are in the file's cached pages, which this writes as it writes
  // those of the writes.
  if (file_->sync() != 0) return report_failure(dbase::kErrWrite), -1;
  unsynced_ = false;
  return 0;
}

// --- reconciling at a locked opening ---------------------------------------------------------

int reconcile_audit_log(AuditLog& log, const std::vector<dbase::Table*>& tables) {
  int cut = 0;
  for (;;) {
    AuditEntry e;
    const int got = log.newest(&e);
    if (got == 1) return cut;
    if (got < 0) {
      dbase::report_error(dbase::kErrRead, {kAuditLogName});
      return -1;
    }
    dbase::Table* table = nullptr;
    for (dbase::Table* t : tables)
      if (t && t->name() == e.table) table = t;
    if (!table) return cut;
    bool took_effect = true;
    if (e.kind == 'P') {
      took_effect = table->record_count() != e.count_before;
    } else if (table->mending()) {
      const std::size_t len = table->layout().record_length;
      if (e.after.size() != len || e.recno > table->record_count()) {
        took_effect = false;
      } else {
        std::string stored(len, ' ');
        if (table->read_stored_record(e.recno, stored.data()) != 0) return -1;
        took_effect = stored == e.after;
      }
    }
    if (took_effect) return cut;
    if (log.cut_newest() != 0) return -1;
    ++cut;
  }
}

}  // namespace ledger
