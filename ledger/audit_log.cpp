#include "ledger/audit_log.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "dbase/error.h"
#include "dbase/table.h"

namespace ledger {
namespace {

constexpr std::size_t kHashSize = 32;
// A frame's bytes around its payload: n, the hash, n again.
constexpr std::size_t kFrameExtra = 4 + kHashSize + 4;
// The payload's fixed part before the actor's bytes: kind, id, time, the actor's length.
constexpr std::size_t kHead = 1 + 8 + 8 + 2;
// The lock the writer holds on the log, on a byte far past any offset it writes.
constexpr std::uint64_t kWriterLock = 1000000000ULL;

std::string g_actor;

void put_u16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void put_u32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put_u64(unsigned char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint32_t get_u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t get_u64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Reads the payload of one entry, all of it: false (with *why) for one that is not as its
// kind says.
bool parse_payload(const unsigned char* p, std::size_t n, AuditEntry* e, std::string* why) {
  std::size_t at = 0;
  const auto need = [&](std::size_t k) { return n - at >= k; };
  if (!need(kHead)) return *why = "its payload is too short", false;
  e->kind = static_cast<char>(p[0]);
  if (e->kind != 'C' && e->kind != 'A' && e->kind != 'P') return *why = "its kind is not C, A or P", false;
  e->id = get_u64(p + 1);
  e->time = static_cast<std::int64_t>(get_u64(p + 9));
  const std::size_t actor = static_cast<std::size_t>(p[17]) | static_cast<std::size_t>(p[18]) << 8;
  at = kHead;
  if (!need(actor + 1)) return *why = "its actor runs past its payload", false;
  e->actor.assign(reinterpret_cast<const char*>(p + at), actor);
  at += actor;
  const std::size_t table = p[at++];
  if (!need(table + 8)) return *why = "its table name runs past its payload", false;
  e->table.assign(reinterpret_cast<const char*>(p + at), table);
  at += table;
  e->recno = static_cast<long>(get_u32(p + at));
  const std::size_t len = get_u32(p + at + 4);
  at += 8;
  e->before.clear();
  e->after.clear();
  e->count_before = 0;
  e->removed.clear();
  if (e->kind == 'P') {
    if (e->recno != 0) return *why = "its record number is not 0 for a pack", false;
    if (!need(8)) return *why = "its pack counts run past its payload", false;
    e->count_before = static_cast<long>(get_u32(p + at));
    const std::size_t k = get_u32(p + at + 4);
    at += 8;
    if ((n - at) / (4 + len) < k || (n - at) != k * (4 + len)) return *why = "its records removed are not k of 4 + L bytes", false;
    e->removed.reserve(k);
    for (std::size_t i = 0; i < k; ++i, at += 4 + len)
      e->removed.emplace_back(static_cast<long>(get_u32(p + at)), std::string(reinterpret_cast<const char*>(p + at + 4), len));
    return true;
  }
  const std::size_t images = e->kind == 'C' ? 2 : 1;
  if (len == 0 || (n - at) != images * len) return *why = "its record images are not as long as its record length says", false;
  if (e->recno < 1) return *why = "its record number is 0", false;
  if (e->kind == 'C') {
    e->before.assign(reinterpret_cast<const char*>(p + at), len);
    at += len;
  }
  e->after.assign(reinterpret_cast<const char*>(p + at), len);
  return true;
}

// How a frame at the start of bytes [p, p + remain) stands.
enum class Frame { kWhole, kIncomplete, kWrong };

// kIncomplete for what a write cut short leaves at the end: fewer bytes than a frame's length
// needs, or nothing but zeros (a file grown by a crash before its bytes reached the disk);
// kWrong when its two lengths differ; kWhole otherwise, with *n its payload's length.
Frame frame_at(const unsigned char* p, std::uint64_t remain, std::uint32_t* n) {
  if (std::all_of(p, p + remain, [](unsigned char c) { return c == 0; })) return Frame::kIncomplete;
  if (remain < 4) return Frame::kIncomplete;
  *n = get_u32(p);
  if (remain < kFrameExtra || *n > remain - kFrameExtra) return Frame::kIncomplete;
  if (get_u32(p + 4 + *n + kHashSize) != *n) return Frame::kWrong;
  return Frame::kWhole;
}

}  // namespace

// SHA-256 through OpenSSL, with one context for every entry.
class AuditHasher {
 public:
  AuditHasher() : md(EVP_MD_fetch(nullptr, "SHA256", nullptr)), ctx(EVP_MD_CTX_new()) {}
  ~AuditHasher() {
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
  }
  AuditHasher(const AuditHasher&) = delete;
  AuditHasher& operator=(const AuditHasher&) = delete;
  // out = SHA-256(a || b). False when OpenSSL fails.
  bool hash(const unsigned char* a, std::size_t na, const unsigned char* b, std::size_t nb, unsigned char* out) {
    unsigned int got = 0;
    return md && ctx && EVP_DigestInit_ex(ctx, md, nullptr) == 1 && EVP_DigestUpdate(ctx, a, na) == 1 &&
           (nb == 0 || EVP_DigestUpdate(ctx, b, nb) == 1) && EVP_DigestFinal_ex(ctx, out, &got) == 1 &&
           got == kHashSize;
  }

 private:
  EVP_MD* md;
  EVP_MD_CTX* ctx;
};

void set_audit_actor(std::string actor) { g_actor = std::move(actor); }
const std::string& audit_actor() { return g_actor; }

// --- the reader ------------------------------------------------------------------------------

int read_audit_log(const std::string& path, AuditRead* out) {
  *out = AuditRead{};
  std::unique_ptr<dbase::File> in = dbase::file_system().open_read_only(path);
  if (!in) return out->fault = "cannot open " + path, -1;
  // What the file holds now; a writer may add to it meanwhile, which is read another time.
  const long long size = in->size();
  if (size < 0) return out->fault = "cannot read " + path, -1;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  if (in->read_at(0, bytes.data(), bytes.size()) != size) return out->fault = "cannot read " + path, -1;
  if (bytes.size() < kAuditMagicSize || std::memcmp(bytes.data(), kAuditMagic, kAuditMagicSize) != 0)
    return out->fault = path + " is not an audit log (it does not begin with \"" + kAuditMagic + "\")", -1;
  AuditHasher hasher;
  unsigned char prev[kHashSize] = {}, hash[kHashSize];
  std::uint64_t at = kAuditMagicSize;
  out->whole_bytes = at;
  while (at < bytes.size()) {
    const unsigned char* p = bytes.data() + at;
    const long ordinal = static_cast<long>(out->entries.size()) + 1;
    std::uint32_t n = 0;
    const Frame frame = frame_at(p, bytes.size() - at, &n);
    if (frame == Frame::kIncomplete) {
      out->torn_tail = true;
      break;
    }
    const auto broken = [&](const std::string& why) {
      out->broken_at = ordinal;
      out->fault = "entry " + std::to_string(ordinal) + " (at byte " + std::to_string(at) + "): " + why;
    };
    if (frame == Frame::kWrong) {
      broken("its two lengths differ");
      break;
    }
    if (!hasher.hash(prev, kHashSize, p, 4 + n, hash)) return out->fault = "SHA-256 failed", -1;
    if (std::memcmp(hash, p + 4 + n, kHashSize) != 0) {
      broken("its hash does not agree with its bytes and the entry before it");
      break;
    }
    AuditEntry e;
    std::string why;
    if (!parse_payload(p + 4, n, &e, &why)) {
      broken(why);
      break;
    }
    if (e.id != static_cast<std::uint64_t>(ordinal)) {
      broken("its id is " + std::to_string(e.id) + ", not " + std::to_string(ordinal));
      break;
    }
    out->entries.push_back(std::move(e));
    std::memcpy(prev, p + 4 + n, kHashSize);
    at += kFrameExtra + n;
    out->whole_bytes = at;
  }
  return 0;
}

std::string encode_audit_entry(const AuditEntry& e, const unsigned char* prev_hash, unsigned char* hash_out) {
  const std::size_t len = e.kind == 'P' ? (e.removed.empty() ? 0 : e.removed[0].second.size()) : e.after.size();
  std::string payload(kHead + e.actor.size() + 1 + e.table.size() + 8, '\0');
  auto* p = reinterpret_cast<unsigned char*>(payload.data());
  p[0] = static_cast<unsigned char>(e.kind);
  put_u64(p + 1, e.id);
  put_u64(p + 9, static_cast<std::uint64_t>(e.time));
  put_u16(p + 17, static_cast<std::uint16_t>(e.actor.size()));
  std::size_t at = kHead;
  std::memcpy(p + at, e.actor.data(), e.actor.size());
  at += e.actor.size();
  p[at++] = static_cast<unsigned char>(e.table.size());
  std::memcpy(p + at, e.table.data(), e.table.size());
  at += e.table.size();
  put_u32(p + at, static_cast<std::uint32_t>(e.recno));
  put_u32(p + at + 4, static_cast<std::uint32_t>(len));
  if (e.kind == 'C') payload += e.before;
  if (e.kind != 'P') payload += e.after;
  if (e.kind == 'P') {
    unsigned char counts[8];
    put_u32(counts, static_cast<std::uint32_t>(e.count_before));
    put_u32(counts + 4, static_cast<std::uint32_t>(e.removed.size()));
    payload.append(reinterpret_cast<const char*>(counts), 8);
    for (const auto& [recno, bytes] : e.removed) {
      unsigned char r[4];
      put_u32(r, static_cast<std::uint32_t>(recno));
      payload.append(reinterpret_cast<const char*>(r), 4);
      payload += bytes;
    }
  }
  std::string frame(4, '\0');
  put_u32(reinterpret_cast<unsigned char*>(frame.data()), static_cast<std::uint32_t>(payload.size()));
  frame += payload;
  unsigned char hash[kHashSize] = {};
  AuditHasher hasher;
  (void)hasher.hash(prev_hash, kHashSize, reinterpret_cast<const unsigned char*>(frame.data()), frame.size(), hash);
  if (hash_out) std::memcpy(hash_out, hash, kHashSize);
  frame.append(reinterpret_cast<const char*>(hash), kHashSize);
  frame.append(frame, 0, 4);
  return frame;
}

// --- the writer ------------------------------------------------------------------------------

int AuditLog::create(const std::string& path) {
  dbase::FileSystem& fs = dbase::file_system();
  std::unique_ptr<dbase::File> f = fs.create(path);
  if (!f) {
    dbase::report_error(dbase::kErrCreate, {kAuditLogName});
    return -1;
  }
  if (f->write_at(0, kAuditMagic, kAuditMagicSize) != 0 || f->sync() != 0) {
    f.reset();
    fs.remove(path);
    dbase::report_error(dbase::kErrWrite, {kAuditLogName});
    return -1;
  }
  (void)fs.sync_directory(path);
  return 0;
}

AuditLog::~AuditLog() {
  if (file_) {
    (void)sync();
    file_->unlock(kWriterLock, 1);
  }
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
    if (f->write_at(0, kAuditMagic, kAuditMagicSize) != 0 || f->sync() != 0) {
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
    if (log->file_->write_at(0, kAuditMagic, kAuditMagicSize) != 0 || log->file_->sync() != 0)
      return *why = path + " cannot be written", nullptr;
  }
  const int end = log->find_end();
  if (end < 0) return *why = path + " cannot be read", nullptr;
  if (end > 0) return *why = path + " is damaged: its entries cannot be followed to its end", nullptr;
  return log;
}

// From the end: the newest frame, its hash checked against the frame before it. When that
// fails (a torn tail, or an entry that is not what it was), the frames are followed from the
// start: an incomplete frame at the end is cut off.
int AuditLog::find_end() {
  const long long size = file_->size();
  if (size < static_cast<long long>(kAuditMagicSize)) return -1;
  char magic[kAuditMagicSize];
  if (file_->read_at(0, magic, kAuditMagicSize) != static_cast<long>(kAuditMagicSize)) return -1;
  if (std::memcmp(magic, kAuditMagic, kAuditMagicSize) != 0) return 1;
  const auto usize = static_cast<std::uint64_t>(size);
  if (usize == kAuditMagicSize) {
    size_ = usize;
    next_id_ = 1;
    std::memset(last_hash_, 0, kHashSize);
    return 0;
  }
  // The quick way: the newest frame and the hash of the one before it.
  if (usize >= kAuditMagicSize + kFrameExtra) {
    unsigned char tail[4];
    if (file_->read_at(usize - 4, tail, 4) != 4) return -1;
    const std::uint64_t n = get_u32(tail);
    if (n + kFrameExtra <= usize - kAuditMagicSize) {
      const std::uint64_t start = usize - n - kFrameExtra;
      std::vector<unsigned char> frame(n + kFrameExtra);
      unsigned char prev[kHashSize] = {}, hash[kHashSize];
      bool ok = file_->read_at(start, frame.data(), frame.size()) == static_cast<long>(frame.size()) &&
                get_u32(frame.data()) == n;
      if (ok && start > kAuditMagicSize)
        ok = start >= kAuditMagicSize + kFrameExtra &&
             file_->read_at(start - 4 - kHashSize, prev, kHashSize) == static_cast<long>(kHashSize);
      AuditEntry e;
      std::string why;
      if (ok && hasher_->hash(prev, kHashSize, frame.data(), 4 + n, hash) &&
          std::memcmp(hash, frame.data() + 4 + n, kHashSize) == 0 && parse_payload(frame.data() + 4, n, &e, &why)) {
        size_ = usize;
        next_id_ = e.id + 1;
        std::memcpy(last_hash_, hash, kHashSize);
        return 0;
      }
    }
  }
  // The long way: frame by frame from the start, by their lengths (a frame whose hash does not
  // agree is the check's to report; it is not cut).
  std::vector<unsigned char> bytes(usize);
  if (file_->read_at(0, bytes.data(), bytes.size()) != size) return -1;
  std::uint64_t at = kAuditMagicSize, id = 0;
  const unsigned char* hash = nullptr;
  while (at < usize) {
    std::uint32_t n = 0;
    const Frame frame = frame_at(bytes.data() + at, usize - at, &n);
    if (frame == Frame::kIncomplete) break;
    AuditEntry e;
    std::string why;
    if (frame == Frame::kWrong || !parse_payload(bytes.data() + at + 4, n, &e, &why)) return 1;
    id = e.id;
    hash = bytes.data() + at + 4 + n;
    at += kFrameExtra + n;
  }
  if (at < usize) {
    if (file_->truncate(at) != 0 || file_->sync() != 0) return -1;
    cut_bytes_ = usize - at;
  }
  size_ = at;
  next_id_ = id + 1;
  if (hash) std::memcpy(last_hash_, hash, kHashSize);
  else std::memset(last_hash_, 0, kHashSize);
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
  if (file_->truncate(start) != 0 || file_->sync() != 0) return report_failure(dbase::kErrWrite), -1;
  size_ = start;
  next_id_ = next_id_ > 1 ? next_id_ - 1 : 1;
  std::memcpy(last_hash_, prev, kHashSize);
  return 0;
}

void AuditLog::report_failure(int code) { dbase::report_error(code, {kAuditLogName}); }

// frame_ holds the hash of the entry before at 0..31 (hashed, not written), then the frame
// from 32: n at 32, the payload from 36, the hash and n after it.
int AuditLog::append_frame(std::size_t payload_size) {
  const auto n = static_cast<std::uint32_t>(payload_size);
  unsigned char* f = frame_.data();
  std::memcpy(f, last_hash_, kHashSize);
  put_u32(f + kHashSize, n);
  unsigned char* hash = f + kHashSize + 4 + n;
  if (!hasher_->hash(f, kHashSize + 4 + n, nullptr, 0, hash)) return report_failure(dbase::kErrWrite), -1;
  put_u32(hash + kHashSize, n);
  if (file_->write_at(size_, f + kHashSize, kFrameExtra + n) != 0) {
    (void)file_->truncate(size_);  // a write that failed may have written part of the entry
    report_failure(dbase::kErrWrite);
    return -1;
  }
  size_ += kFrameExtra + n;
  ++next_id_;
  std::memcpy(last_hash_, hash, kHashSize);
  unsynced_ = true;
  return 0;
}

namespace {

// Writes the payload's head (kind to record length) at p; returns its length.
std::size_t put_head(unsigned char* p, char kind, std::uint64_t id, const std::string& table, long recno,
                     std::size_t len) {
  const std::string& actor = g_actor;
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
  return kHead + std::min<std::size_t>(g_actor.size(), 0xFFFF) + 1 + std::min<std::size_t>(table.size(), 0xFF) + 8;
}

}  // namespace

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
  // A pack's own entry is kept small in memory: a large one is not held for the next pack.
  if (frame_.size() > (1u << 20)) std::vector<unsigned char>().swap(frame_);
  return r;
}

void AuditLog::change_abandoned(const dbase::Table&) { (void)cut_newest(); }

int AuditLog::sync() {
  if (!unsynced_) return 0;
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
