#include "ledger/audit_log.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "ledger/audit_format.h"

namespace ledger {
namespace audit {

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

Frame frame_at(const unsigned char* p, std::uint64_t remain, std::uint32_t* n) {
  if (remain < 4) return Frame::kIncomplete;
  *n = get_u32(p);
  if (remain < kFrameExtra || *n > remain - kFrameExtra) return Frame::kIncomplete;
  if (get_u32(p + 4 + *n + kHashSize) != *n) return Frame::kWrong;
  return Frame::kWhole;
}

std::uint64_t content_end(const unsigned char* bytes, std::uint64_t size) {
  while (size > 0 && bytes[size - 1] == 0) --size;
  return size;
}

}  // namespace audit

using namespace audit;

AuditHasher::AuditHasher() : md_(EVP_MD_fetch(nullptr, "SHA256", nullptr)), ctx_(EVP_MD_CTX_new()) {}

AuditHasher::~AuditHasher() {
  EVP_MD_CTX_free(ctx_);
  EVP_MD_free(md_);
}

bool AuditHasher::hash(const unsigned char* a, std::size_t na, const unsigned char* b, std::size_t nb,
                       unsigned char* out) {
  unsigned int got = 0;
  return md_ && ctx_ && EVP_DigestInit_ex(ctx_, md_, nullptr) == 1 && EVP_DigestUpdate(ctx_, a, na) == 1 &&
         (nb == 0 || EVP_DigestUpdate(ctx_, b, nb) == 1) && EVP_DigestFinal_ex(ctx_, out, &got) == 1 &&
         got == kHashSize;
}

namespace {
std::string g_actor;
}  // namespace

void set_audit_actor(std::string actor) { g_actor = std::move(actor); }
const std::string& audit_actor() { return g_actor; }

// A frame that is not whole is a torn tail when nothing but zeros follows it (a write cut
// short, or a copy of it into room taken ahead that a kill stopped part way, leaves one), and
// a broken entry when more follows. An entry whose hash agrees was written whole: one whose
// payload is not as its kind says, or whose id is not the next, is broken wherever it is.
namespace {

int read_log_once(const std::string& path, AuditRead* out, bool* gap);

}  // namespace

// A reader beside a writer does not see the file at one moment: the pages of one read are
// copied one after the other, so that a later page may already hold entries the writer added
// after the read copied an earlier one, whose room still reads as zeros. A frame of zeros
// followed by more is read again, a few times, before it is called broken.
int read_audit_log(const std::string& path, AuditRead* out) {
  bool gap = false;
  int r = read_log_once(path, out, &gap);
  for (int again = 0; again < 3 && r == 0 && gap; ++again) r = read_log_once(path, out, &gap);
  return r;
}

namespace {

int read_log_once(const std::string& path, AuditRead* out, bool* gap) {
  *out = AuditRead{};
  *gap = false;
  std::unique_ptr<dbase::File> in = dbase::file_system().open_read_only(path);
  if (!in) return out->fault = "cannot open " + path, -1;
  // What the file holds now; a writer may add to it meanwhile, which is read another time.
  const long long size = in->size();
  if (size < 0) return out->fault = "cannot read " + path, -1;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  // Fewer bytes when the writer has since let go of room it had taken (audit_writer.cpp).
  const long got = in->read_at(0, bytes.data(), bytes.size());
  if (got < 0) return out->fault = "cannot read " + path, -1;
  bytes.resize(static_cast<std::size_t>(got));
  if (bytes.size() < kAuditMagicSize || std::memcmp(bytes.data(), kAuditMagic, kAuditMagicSize) != 0)
    return out->fault = path + " is not an audit log (it does not begin with \"" + kAuditMagic + "\")", -1;
  const std::uint64_t end = std::max<std::uint64_t>(content_end(bytes.data(), bytes.size()), kAuditMagicSize);
  AuditHasher hasher;
  unsigned char prev[kHashSize] = {}, hash[kHashSize];
  std::uint64_t at = kAuditMagicSize;
  out->whole_bytes = at;
  while (at < end) {
    const unsigned char* p = bytes.data() + at;
    const long ordinal = static_cast<long>(out->entries.size()) + 1;
    const auto broken = [&](const std::string& why) {
      out->broken_at = ordinal;
      out->fault = "entry " + std::to_string(ordinal) + " (at byte " + std::to_string(at) + "): " + why;
    };
    std::uint32_t n = 0;
    const Frame frame = frame_at(p, bytes.size() - at, &n);
    bool whole = frame == Frame::kWhole;
    if (whole && !hasher.hash(prev, kHashSize, p, 4 + n, hash)) return out->fault = "SHA-256 failed", -1;
    whole = whole && std::memcmp(hash, p + 4 + n, kHashSize) == 0;
    if (!whole && (frame == Frame::kIncomplete || at + kFrameExtra + n >= end)) {
      out->torn_tail = true;
      break;
    }
    if (frame == Frame::kWrong) {
      broken("its two lengths differ");
      break;
    }
    if (!whole) {
      broken("its hash does not agree with its bytes and the entry before it");
      *gap = n == 0;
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

}  // namespace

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

}  // namespace ledger
