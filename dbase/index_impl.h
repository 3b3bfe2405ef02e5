// The inside of an open index: its file, header, block cache and cursor. Internal; shared by
// index.cpp (open, create, keys, cache), index_tree.cpp (descent, cursor), index_modify.cpp
// (insert, remove), index_build.cpp (rebuild) and index_check.cpp (check, entries).
//
// Invariants kept by every operation that writes:
//  - every leaf is at the same depth; a leaf other than the root is never empty;
//  - a branch other than the root has at least one key, and the root branch too (a root with
//    one child is replaced by that child);
//  - key i of a branch is >= every key below child i and <= every key below child i + 1;
//  - entries are in (key, record number) order across the leaves.
// Files written by others are distrusted instead: every block number, count and depth is
// checked as it is read, and a fault is reported (320, or 140 for a short file), never used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/error.h"
#include "dbase/expr.h"
#include "dbase/file_io.h"
#include "dbase/index.h"
#include "dbase/ndx_format.h"

namespace dbase {

int index_keys_per_block_for_tests();

// A branch decoded for restructuring: keys.size() + 1 == children.size().
struct Branch {
  std::vector<std::string> keys;
  std::vector<std::uint32_t> children;
};

struct Index::Impl {
  struct Block {
    std::uint8_t bytes[ndx::kBlockSize];
  };
  struct Step {
    std::uint32_t block;
    int index;  // leaf: entry (may be -1 or count while settling); branch: child pointer
  };
  // Past this many cached blocks besides the unwritten ones, the cache lets go of all but
  // those at the start of the next call: 4 MiB while the file is mapped (the calls that only
  // read use the mapped blocks in place, and a block not cached is copied out of the mapping
  // cheaply), 32 MiB where it cannot be mapped and each block not cached is a read of the file.
  static constexpr std::size_t kCacheLimit = 8192, kUnmappedCacheLimit = 65536;

  std::string path;       // as opened (the name found on disk)
  std::string file_name;  // its last component: "CBA2.NDX"
  std::string name;       // without extension, upper case: "CBA2"
  std::unique_ptr<File> file;
  bool read_only = false;  // opened for reading only: reopened so too
  std::unique_ptr<Expression> expr;
  ndx::Header header;
  ndx::BlockLayout layout{1, 12};
  char type_char = 'C';
  int capacity = 2;  // keys a block takes before it splits (the header's, or the test's)

  mutable std::vector<std::unique_ptr<Block>> cache;
  mutable std::size_t cached = 0;
  // The file mapped for reading (index.cpp), made at the first block read, and again when the
  // file has grown past it; none where the file cannot be mapped (map_refused): blocks are then
  // read with read_at. in_place: the mapping is watched (FileMapping::watch), so that blocks
  // can be used in place. map_lost: a page of it was lost (the file was cut short under it),
  // so it is let go of at the next call. sound: the blocks of the mapping checked
  // (block_is_sound) as they were used in place.
  mutable std::unique_ptr<FileMapping> map;
  mutable const std::uint8_t* mapped = nullptr;  // map->data()
  mutable bool map_refused = false, map_lost = false, in_place = false;
  mutable std::vector<bool> sound;
  mutable bool viewing = false;  // a Viewing is in force

  std::vector<Step> path_;
  bool positioned = false;
  std::uint32_t current = 0;  // record number under the cursor while positioned

  mutable Value scratch;

  // Reports code with the file name; returns -1.
  int fail(int code) const;
  void trim_cache() const;
  void clear_cache() const { cache.clear(), cached = 0; }
  // The deepest a tree of this many blocks can be when every branch has two children.
  int max_depth() const;

  // A leaf's entries have record numbers and no children; a branch's children are in range.
  bool block_is_sound(const std::uint8_t* b) const;
  // Loads block n (checked: in range, fully readable, count <= M, sound). Returns 0 or an error code
  // (not reported); *out stays valid until the cache is trimmed or cleared, or, used in place
  // while viewing, until the Viewing ends.
  int load(std::uint32_t n, const std::uint8_t** out) const {
    if (n == 0 || n >= header.blocks) return kErrIndexFile;
    if (n < cache.size() && cache[n]) {
      *out = cache[n]->bytes;
      return 0;
    }
    if (viewing && n < sound.size() && sound[n]) {
      *out = mapped + std::size_t{n} * ndx::kBlockSize;
      return 0;
    }
    return load_anew(n, out);
  }
  // load() of a block neither cached nor used in place before.
  int load_anew(std::uint32_t n, const std::uint8_t** out) const;
  // Block n's bytes as the file holds them, from the mapping or read from the file: 0 or
  // kErrRead (unchecked otherwise).
  int read_block(std::uint32_t n, std::uint8_t* out) const;
  // Lets go of the mapping: the file is another one now, or a page of it was lost.
  void forget_map() const {
    map.reset(), mapped = nullptr, map_refused = map_lost = in_place = false, sound.clear();
  }
  // Maps the file when it has no mapping or has grown past it (or lost a page of it). Only
  // where no block used in place is held: never while viewing.
  void refresh_map() const;
  bool map_is_current() const {
    return map && !map_lost && static_cast<std::uint64_t>(file_size) <= map->length();
  }

  // For the span of a call that only reads (the cursor's moves and seeks, the counts, walks and
  // checks of the entries), a block that is not cached is used in place in the mapped file
  // instead of being copied into the cache: a walk of the whole index copies nothing, and the
  // cache holds what changes read. A page of the mapping lost meanwhile (the file cut short
  // under it) reads as zeros, which every check of a block lets through as no entries, and
  // end() then turns the call's result into -kErrRead. A Viewing made while one is in force
  // changes nothing.
  class Viewing {
   public:
    explicit Viewing(const Impl& m) : m_(m), nested_(m.viewing) {
      if (nested_) return;
      if (!m.map_refused && !m.map_is_current()) m.refresh_map();
      m.viewing = true;
    }
    ~Viewing() { (void)release(); }
    Viewing(const Viewing&) = delete;
    Viewing& operator=(const Viewing&) = delete;
    // Ends the span: result, or -kErrRead when a page of the mapping was lost during it.
    long end(long result) { return release() ? -kErrRead : result; }

   private:
    // True when a page was lost: caught in place, or by a copy out of the mapping (read_block),
    // which sets map_lost (clear when the span began: refresh_map lets go of such a mapping).
    bool release() {
      if (nested_ || !m_.viewing) return false;
      m_.viewing = false;
      if (m_.map && m_.map->lost()) m_.map_lost = true;
      return m_.map_lost;
    }
    const Impl& m_;
    bool nested_;
  };

  // Puts block n into the cache, marked unwritten: the file gets it at write_back(). 0 or an
  // error code.
  int store(std::uint32_t n, const std::uint8_t* bytes);
  // The header into header_block, marked unwritten.
  int store_header();
  // Stores bytes as a new block after the last one and the header that counts it. *n is its
  // number.
  int append_block(const std::uint8_t* bytes, std::uint32_t* n);

  // The change in progress (begin_change): the header as it was and the first image of each
  // block it stored over, as the cache held it (nothing for a block new in the change). A
  // change writes nothing to the file, so it is undone in memory.
  struct Undo {
    bool active = false;
    ndx::Header header;
    // Block number and where its image starts in bytes (kNoImage for a block the change
    // added). Cleared, not freed, between changes.
    std::vector<std::pair<std::uint32_t, std::size_t>> images;
    std::vector<std::uint8_t> bytes;
  };
  static constexpr std::size_t kNoImage = ~std::size_t{0};
  Undo undo;
  // What the file holds as far as this index wrote or read it: its length, and its header
  // block byte for byte as this index has it (written or not yet).
  long long file_size = -1;
  std::uint8_t header_block[ndx::kBlockSize] = {};
  // Keeps the image of block n (0: the header) before the change first overwrites it.
  int keep_image(std::uint32_t n);
  void undo_writes();

  // Writes not yet made, and how to take back those made (index_write.cpp). Every block
  // stored stays in the cache, marked unwritten, until write_back() writes it (the trim keeps
  // it). Until commit_writes() the file's bytes of every block stored over since the last
  // commit are kept (committed_images), so that roll_back_writes() can put the file back as
  // that commit left it, whatever write_back() wrote since.
  enum : std::uint8_t { kUnwritten = 1, kImageKept = 2 };
  std::vector<std::uint8_t> block_state;  // by block number
  std::vector<std::uint32_t> unwritten;   // the blocks marked unwritten (each once)
  bool header_unwritten = false;
  struct Image {
    std::uint32_t block;
    std::size_t at, size;  // in committed_bytes
  };
  std::vector<Image> committed_images;
  std::vector<std::uint8_t> committed_bytes;
  struct Committed {
    ndx::Header header;
    std::uint8_t header_block[ndx::kBlockSize] = {};
    long long size = -1;
  };
  Committed committed;
  bool written_since_commit = false;
  std::uint64_t written_end = 0;  // the end of the furthest write since the commit
  // The byte ranges write_back() wrote, or tried to, since the commit (the header's among
  // them): only those are put back.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> written_ranges;
  bool unsynced = false;          // written since the last sync
  // The file as it stands is the committed state (after an opening or a rebuild).
  void note_committed();
  int keep_committed_image(std::uint32_t n);
  void mark_unwritten(std::uint32_t n);
  int write_back();
  void commit_writes();
  int roll_back_writes();

  bool numeric() const { return header.key_type == 1; }
  // Orders a key from the file against a target key (a shorter character target compares as a
  // prefix). Numbers compare as numbers.
  int compare_keys(std::string_view a, std::string_view b) const;
  int compare_entry(const std::uint8_t* block, int i, std::string_view key, std::uint32_t recno,
                    bool use_recno) const;

  // Cursor and tree walks (index_tree.cpp). Codes are returned unreported.
  int descend(std::string_view key, std::uint32_t recno, bool use_recno);
  int choose_child(const std::uint8_t* b, std::string_view key, std::uint32_t recno,
                   bool use_recno, int* index) const;
  int subtree_max(std::uint32_t n, std::string* key, std::uint32_t* recno, bool* empty) const;
  int descend_edge(std::uint32_t n, bool rightmost);
  long settle_forward();
  long settle_backward();
  long finish(long result);  // reports a negative code, records the position

  // Where (key, recno) stands or would stand in its leaf, after a descent that leaves path_
  // on it.
  struct LeafPlace {
    int level = 0;
    std::uint32_t leaf = 0;
    int i = 0;
    const std::uint8_t* b = nullptr;
    int count = 0;
    bool exact = false;  // that very entry is there
  };
  int find_leaf_place(std::string_view key, std::uint32_t recno, LeafPlace* at);
  int insert_entry(std::string_view key, std::uint32_t recno);
  int remove_entry(std::string_view key, std::uint32_t recno);
  int insert_into_parent(int level, std::string sep, std::uint32_t right, bool at_end);
  int repair_branch(int level, Branch& b);
  int join_lonely(int level, Branch& lonely);

  Branch decode_branch(const std::uint8_t* b) const;
  void encode_branch(const Branch& br, std::uint8_t* out) const;

  // index_build.cpp, index_check.cpp
  // A rebuilt file written and synced beside the old one, waiting to be renamed into place.
  int write_temp(std::vector<std::uint8_t> image, const ndx::Header& h);
  int commit_temp(bool keep_on_failure);
  void abandon_temp();
  std::unique_ptr<File> pending_file;
  ndx::Header pending_header;
  std::vector<std::uint8_t> pending_image;
  struct Walk;
  long walk(std::vector<Entry>* out, std::string* why) const;
};

// Orders doubles as numbers through their bits: -0 equals 0, NaNs sort at the two ends.
inline std::uint64_t number_order(double v) {
  if (v == 0) v = 0;
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits >> 63) ? ~bits : bits | (1ULL << 63);
}

// 8 bytes, little-endian, as the file holds a number.
inline std::string encode_number(double v) {
  if (v == 0) v = 0;
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(bits >> (8 * i));
  return out;
}

inline double decode_number(std::string_view k) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8 && i < static_cast<int>(k.size()); ++i)
    bits |= std::uint64_t(static_cast<unsigned char>(k[i])) << (8 * i);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace dbase
