// The bytes of a dBASE III .NDX file, and nothing else: encoders and decoders of the header
// block and of the B-tree blocks. Internal to the index.
//
// The file is a sequence of 512-byte blocks. Block 0 is the header; blocks 1.. are tree blocks
// in any order. All integers are little-endian.
//
// Header block (block 0):
//
//   | offset | size | meaning                                                           |
//   |--------|------|-------------------------------------------------------------------|
//   |      0 |    4 | root block number (1 .. block count - 1)                          |
//   |      4 |    4 | block count, header included: the next block to be added          |
//   |      8 |    4 | reserved, written 0                                               |
//   |     12 |    2 | key length L, 1..100                                              |
//   |     14 |    2 | maximum keys per block M = (512 - 4) / R                          |
//   |     16 |    2 | key type: 0 character, 1 numeric or date                          |
//   |     18 |    2 | key record size R = L + 8 rounded up to a multiple of 4           |
//   |     20 |    2 | reserved, written 0 (some readers take 18 as a 4-byte field)      |
//   |     22 |    1 | reserved, written 0                                               |
//   |     23 |    1 | unique flag (0 or 1); kept as found, not enforced                 |
//   |     24 |  488 | key expression text, NUL-terminated                               |
//
// Tree block:
//
//   | offset      | size  | meaning                                                    |
//   |-------------|-------|------------------------------------------------------------|
//   |           0 |     2 | number of keys n (at most M)                               |
//   |           2 |     2 | padding, written 0 (we read only the low 16 bits)          |
//   |   4 + i * R |     4 | entry i: child block number; 0 in a leaf                   |
//   |   8 + i * R |     4 | entry i: record number; 0 in a branch                      |
//   |  12 + i * R |     L | entry i: key bytes                                         |
//   |  12+i*R + L | R-8-L | entry i: padding, written 0                                |
//
// A leaf holds n entries (key, record number). A branch holds n keys and n + 1 child
// pointers: entry n carries only its child pointer. Key i of a branch is not less than every
// key below child i and not greater than any key below child i + 1 (we write the largest key
// of child i; after removals it may be larger than that). A block is a leaf when the child
// pointer of its entry 0 is 0.
//
// Character keys are the text, blank-padded. Numeric keys are 8-byte IEEE doubles; date keys
// are the Julian day number as a double (0 for a blank date).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dbase::ndx {

constexpr std::size_t kBlockSize = 512;
constexpr int kMaxKeyLength = 100;
constexpr std::size_t kExpressionOffset = 24;
constexpr std::size_t kExpressionRoom = kBlockSize - kExpressionOffset;  // NUL included
constexpr std::size_t kEntriesOffset = 4;
// Fewer than two keys a block cannot be split into two valid halves.
constexpr int kMinKeysPerBlock = 2;
// Block numbers stay below this (a 4 GiB file), so offsets fit every reader's arithmetic.
constexpr std::uint32_t kMaxBlocks = 1u << 23;

inline std::uint32_t get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
inline std::uint16_t get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr int key_record_size(int key_length) { return (key_length + 8 + 3) / 4 * 4; }
// What fits a block: 4 bytes of count, M entries, and for a branch the extra pointer. Since
// R is a multiple of 4 and 508 = 4 * 127 with 127 prime, 508 % R >= 4 for every R in use, so
// the extra pointer always fits beside M full entries.
constexpr int max_keys_per_block(int record_size) {
  return static_cast<int>((kBlockSize - 4) / record_size);
}

struct Header {
  std::uint32_t root = 1;
  std::uint32_t blocks = 2;
  int key_length = 0;
  int max_keys = 0;
  int key_type = 0;  // 0 character, 1 numeric or date
  int record_size = 0;
  int unique = 0;
  std::string expression;
};

// Fills a header for a new, empty index of that key (root block 1, two blocks).
inline Header make_header(int key_length, bool numeric, std::string_view expression) {
  Header h;
  h.key_length = key_length;
  h.record_size = key_record_size(key_length);
  h.max_keys = max_keys_per_block(h.record_size);
  h.key_type = numeric ? 1 : 0;
  h.expression.assign(expression.substr(0, kExpressionRoom - 1));
  return h;
}

inline void encode_header(const Header& h, std::uint8_t* block) {
  std::memset(block, 0, kBlockSize);
  put32(block + 0, h.root);
  put32(block + 4, h.blocks);
  put16(block + 12, static_cast<std::uint16_t>(h.key_length));
  put16(block + 14, static_cast<std::uint16_t>(h.max_keys));
  put16(block + 16, static_cast<std::uint16_t>(h.key_type));
  put16(block + 18, static_cast<std::uint16_t>(h.record_size));
  block[23] = static_cast<std::uint8_t>(h.unique ? 1 : 0);
  const std::size_t n = std::min(h.expression.size(), kExpressionRoom - 1);
  std::memcpy(block + kExpressionOffset, h.expression.data(), n);
}

// Decodes the header fields without judging them (see check_header).
inline Header decode_header(const std::uint8_t* block) {
  Header h;
  h.root = get32(block + 0);
  h.blocks = get32(block + 4);
  h.key_length = get16(block + 12);
  h.max_keys = get16(block + 14);
  h.key_type = get16(block + 16);
  h.record_size = get16(block + 18);
  h.unique = block[23];
  const char* text = reinterpret_cast<const char*>(block + kExpressionOffset);
  std::size_t n = 0;
  while (n < kExpressionRoom && text[n] != '\0') ++n;
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
  h.expression.assign(text, n);
  return h;
}

// True when the key layout of a header is possible: key length 1..100, a record size that
// holds the key and its two numbers and is a multiple of 4, at least two keys a block and
// room for them with the extra branch pointer, a known key type, and a root inside the
// block count. (Whether the file is as long as the header says is the caller's check.)
inline bool check_header(const Header& h) {
  if (h.key_length < 1 || h.key_length > kMaxKeyLength) return false;
  if (h.record_size < h.key_length + 8 || h.record_size % 4 != 0) return false;
  if (h.max_keys < kMinKeysPerBlock) return false;
  if (kEntriesOffset + static_cast<std::size_t>(h.max_keys) * h.record_size + 4 > kBlockSize)
    return false;
  if (h.key_type != 0 && h.key_type != 1) return false;
  if (h.blocks < 2 || h.blocks > kMaxBlocks || h.root < 1 || h.root >= h.blocks) return false;
  return true;
}

// Accessors of a tree block. The caller keeps i within the block: i < count for keys and
// record numbers, i <= count for a branch's child pointers, and count <= the header's M.
struct BlockLayout {
  int key_length;
  int record_size;

  static int count(const std::uint8_t* b) { return get16(b); }
  static void set_count(std::uint8_t* b, int n) {
    put16(b, static_cast<std::uint16_t>(n));
    put16(b + 2, 0);
  }
  std::uint8_t* entry(std::uint8_t* b, int i) const { return b + kEntriesOffset + i * record_size; }
  const std::uint8_t* entry(const std::uint8_t* b, int i) const {
    return b + kEntriesOffset + i * record_size;
  }
  std::uint32_t child(const std::uint8_t* b, int i) const { return get32(entry(b, i)); }
  std::uint32_t recno(const std::uint8_t* b, int i) const { return get32(entry(b, i) + 4); }
  const std::uint8_t* key(const std::uint8_t* b, int i) const { return entry(b, i) + 8; }
  std::string_view key_view(const std::uint8_t* b, int i) const {
    return {reinterpret_cast<const char*>(key(b, i)), static_cast<std::size_t>(key_length)};
  }
  bool is_leaf(const std::uint8_t* b) const { return child(b, 0) == 0; }

  // Writes a whole entry: pointer, record number, key (exactly key_length bytes) and padding.
  void set_entry(std::uint8_t* b, int i, std::uint32_t child_block, std::uint32_t rec,
                 std::string_view k) const {
    std::uint8_t* e = entry(b, i);
    put32(e, child_block);
    put32(e + 4, rec);
    std::memcpy(e + 8, k.data(), static_cast<std::size_t>(key_length));
    std::memset(e + 8 + key_length, 0, static_cast<std::size_t>(record_size - 8 - key_length));
  }
  // The pointer-only last entry of a branch with n keys; the rest of its room (which may be
  // cut short by the end of the block when n == M) is written 0.
  void set_last_pointer(std::uint8_t* b, int n, std::uint32_t child_block) const {
    std::uint8_t* e = entry(b, n);
    const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(record_size),
                                                   kBlockSize - static_cast<std::size_t>(e - b));
    std::memset(e, 0, room);
    put32(e, child_block);
  }
};

}  // namespace dbase::ndx
