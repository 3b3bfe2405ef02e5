// The bytes of AUDIT.LOG's frames (the format note is at the top of audit_log.h): what its
// reader and its writer share. Internal to the ledger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ledger/audit_log.h"

typedef struct evp_md_st EVP_MD;
typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace ledger::audit {

constexpr std::size_t kHashSize = 32;
// A frame's bytes around its payload: n, the hash, n again.
constexpr std::size_t kFrameExtra = 4 + kHashSize + 4;
// The payload's fixed part before the actor's bytes: kind, id, time, the actor's length.
constexpr std::size_t kHead = 1 + 8 + 8 + 2;

inline void put_u16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put_u32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void put_u64(unsigned char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline std::uint32_t get_u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t get_u64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Reads the payload of one entry, all of it: false (with *why) for one that is not as its kind
// says.
bool parse_payload(const unsigned char* p, std::size_t n, AuditEntry* e, std::string* why);

// How the frame at p stands, remain bytes before the end of the file: kIncomplete when the
// file ends inside it (fewer bytes than its length needs), kWrong when its two lengths differ,
// kWhole otherwise, with *n its payload's length.
enum class Frame { kWhole, kIncomplete, kWrong };
Frame frame_at(const unsigned char* p, std::uint64_t remain, std::uint32_t* n);

// The end of the bytes [0, size) but for the zeros after them: the room a writer takes ahead
// (AuditLog), never part of an entry.
std::uint64_t content_end(const unsigned char* bytes, std::uint64_t size);

}  // namespace ledger::audit

namespace ledger {

// SHA-256 through OpenSSL, with one context for every digest.
class AuditHasher {
 public:
  AuditHasher();
  ~AuditHasher();
  AuditHasher(const AuditHasher&) = delete;
  AuditHasher& operator=(const AuditHasher&) = delete;
  // out (32 bytes) = SHA-256(a || b). False when OpenSSL fails.
  bool hash(const unsigned char* a, std::size_t na, const unsigned char* b, std::size_t nb, unsigned char* out);

 private:
  EVP_MD* md_;
  EVP_MD_CTX* ctx_;
};

}  // namespace ledger
