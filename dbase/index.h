// One open .NDX index: a B-tree of (key, record number) entries in 512-byte blocks.
//
// Ownership: a Table owns its Index objects; an Index owns its File and its block cache.
// The index knows nothing of the table's records beyond the layout it evaluates its key
// expression against; the table hands it keys and record numbers.
//
// Order: entries are ordered by key, then by record number, so every entry has one place
// and an exact entry is found by a tree descent. Character keys compare byte by byte,
// numeric and date keys (stored as 8-byte doubles; dates as day numbers) compare as numbers.
//
// Cursor: the index keeps one position (a path from the root to a leaf entry). first(),
// last(), next(), prev() and seek() move it and return the record number of the entry it
// stands on, 0 when it ran off either end (the position is then undefined), or a negative
// value after an error has been reported. Any insert, remove or rebuild invalidates the
// position; positioned_on() then answers false until the next positioning call.
//
// Every failure is reported through report_error() with the file name, before the call
// returns its failure result.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/expr.h"
#include "dbase/record_layout.h"

namespace dbase {

class Index {
 public:
  struct Entry {
    std::string key;  // key_length() bytes, encoded as in the file
    std::uint32_t recno;
  };

  // Opens and checks an existing index file. Failures (reported, nullptr returned):
  //  120 the file cannot be opened; 140 it is shorter than its header or a block it names;
  //  320 key length not 1..100, keys per block or key record size impossible, root or block
  //      count out of range; 5xx the stored expression does not parse against layout;
  //  350 it evaluates to a logical; 360 its result length or type differs from the header.
  // read_only: opened to be checked only (every write through it fails).
  [[nodiscard]]
  static std::unique_ptr<Index> open(const std::string& path, const RecordLayout& layout,
                                     bool read_only = false);

  // An index with expression that does not yet have a file of its own at path: whatever
  // stands there (nothing, or a file that does not open) is replaced by its first rebuild(),
  // written beside it and renamed over it; until then it has no entries and nothing else may
  // be asked of it. nullptr (reported) when the expression cannot key an index.
  [[nodiscard]]
  static std::unique_ptr<Index> make_fresh(const std::string& path, std::string_view expression,
                                           const RecordLayout& layout);

  // Writes a new, empty index file for expression (fails with 100 if path exists, or with
  // the expression's code). Returns 0 or < 0.
  [[nodiscard]] static int create(const std::string& path, std::string_view expression,
                    const RecordLayout& layout);

  // Writes what is still unwritten (write_back), reported when it cannot.
  ~Index();

  // Opens the file again by its name (another copy may have renamed a new one over it since)
  // and reads its header afresh: the cache is dropped and the cursor is lost. On failure
  // (reported as by open) the index keeps the file it had. 0 or < 0.
  [[nodiscard]] int reopen(const RecordLayout& layout);

  const std::string& name() const;       // file name without extension, upper case: "CBA2"
  const std::string& file_name() const;  // as opened, with extension: "CBA2.NDX"
  char key_type() const;                 // 'C', 'N' or 'D'
  int key_length() const;
  const std::string& expression() const;
  // The header's unique flag, kept as found: a reader that honours it shows only the first
  // record of each key, so an index whose entries repeat a key must not carry it.
  bool unique() const;

  // The key of a record buffer (deletion flag byte first). Returns 0 or < 0 (reported).
  [[nodiscard]] int make_key(const char* record, std::string& key) const;
  // Encodes a seek value: a number (numeric and date keys), or a text (character keys:
  // cut at key_length(); a shorter text seeks as a prefix). A number for a character key is
  // its text right-aligned in key_length() characters; a text for a date key reads as
  // CCYYMMDD, for a numeric key as a number.
  std::string key_from_number(double value) const;
  std::string key_from_text(std::string_view text) const;
  // < 0, 0, > 0 as a orders before, with, after b; b may be a shorter (prefix) text key.
  int compare(std::string_view a, std::string_view b) const;

  [[nodiscard]] long first();
  [[nodiscard]] long last();
  [[nodiscard]] long next();
  [[nodiscard]] long prev();
  // The record number of the entry `ahead` places after the cursor's in the same leaf, or 0
  // (not positioned, or past the leaf's end). Moves nothing.
  long peek_ahead(int ahead) const;
  // Positions on the first entry whose key is not less than key (for a prefix text key: whose
  // first key.size() bytes are not less) and, among entries equal to key, whose record number
  // is not less than recno. Returns its record number, or 0 when every entry is smaller.
  // A prefix is ordered by its text alone, so recno is ignored with one.
  [[nodiscard]] long seek(std::string_view key, std::uint32_t recno = 0);
  // True while the cursor stands on an entry with that record number.
  bool positioned_on(std::uint32_t recno) const;

  // Adds one entry in its place (O(log n), splitting blocks as needed). 0 or < 0: a key not
  // key_length() long is 360, the same (key, recno) twice is 340.
  [[nodiscard]] int insert(std::string_view key, std::uint32_t recno);
  // Removes that exact entry. 0, or < 0 if it is not there (reported as 335) or on error.
  [[nodiscard]] int remove(std::string_view key, std::uint32_t recno);

  // A change made of several inserts and removes, undone whole when a later step fails (of
  // this index or of the table it belongs to). After begin_change() the index keeps the first
  // image of every block it stores over (the header's included); undo_change() puts them
  // back, so that the index is again exactly as it was; keep_change() lets the change stand.
  // Both end the change. Inserts and removes write nothing to the file (see write_back), so
  // neither does undo_change(). 0 or < 0 (reported) for undo_change().
  void begin_change();
  [[nodiscard]] int undo_change();
  void keep_change();

  // When changes reach the file. An insert or remove changes blocks in memory only; every
  // read of the index (seeks, walks, checks) sees them there. write_back() writes every block
  // changed since and the header, not synced; commit_writes() then makes what was written the
  // state to come back to; roll_back_writes() puts the file back byte for byte as the last
  // commit left it (cutting off blocks added since) and forgets every change since, in memory
  // too. flush() is write_back(), a sync and commit_writes(), rolled back when any of it
  // fails. The table commits only once its own part of the changes is durable, so that a
  // failure anywhere leaves the table and every index as after the last commit. 0 or < 0
  // (reported), but for commit_writes(), which does nothing while blocks are left unwritten.
  [[nodiscard]] int write_back();
  void commit_writes();
  [[nodiscard]] int roll_back_writes();
  // The blocks (and the header) changed in memory and not yet written.
  std::size_t unwritten_blocks() const;

  // Replaces the whole tree with entries (any order; sorted here) written bottom-up into a
  // new file beside the old one, made durable and renamed into place. On failure the old
  // file is left as it was. 0 or < 0. The same (key, recno) twice becomes one entry; a key
  // not key_length() long or a record number 0 is refused (300). The rename is the point of
  // no return: if only making it durable fails (160), the new index is in place and open.
  [[nodiscard]] int rebuild(std::vector<Entry> entries);
  // rebuild() in two steps, so that a caller replacing several files can write all of them
  // before renaming any: prepare_rebuild writes and syncs the new file beside the old one,
  // which stays in use; commit_rebuild renames it into place; abandon_rebuild removes it.
  // keep_on_failure: a rename that fails leaves the new file where it is (for a pack whose
  // journal will put it in place), instead of removing it.
  [[nodiscard]] int prepare_rebuild(std::vector<Entry> entries);
  [[nodiscard]] int commit_rebuild(bool keep_on_failure = false);
  // remove_file false: forgets the new file but leaves it on the disk (a pack's journal names it).
  void abandon_rebuild(bool remove_file = true);
  // False for an index from make_fresh() until its first rebuild has put its file in place.
  bool has_file() const;
  // The file as opened, the new file a rebuild writes beside it, and that file's size once
  // prepare_rebuild has written it.
  const std::string& path() const;
  std::string rebuild_path() const;
  std::uint64_t rebuild_size() const;
  // Removes a rebuilt file left beside the index by a process that died (the caller holds the
  // table's lock, so no other copy is writing one).
  void remove_left_rebuild();

  // Walks the whole tree and checks every block: counts, pointers in range, order of keys
  // across blocks, every leaf at the same depth, no block reached twice. Returns the number
  // of entries, or -1 with *why describing the first fault. Reports nothing.
  [[nodiscard]] long check(std::string* why) const;
  // Every entry in order (for tests and the consistency check of a table).
  [[nodiscard]] int entries(std::vector<Entry>& out) const;
  // Every entry in order, leaf by leaf, in the memory of one block: visit(key, recno) for
  // each until it returns false. The cursor is lost, as after an insert. 0, or < 0 (reported)
  // when a block cannot be read.
  [[nodiscard]]
  int visit_entries(const std::function<bool(std::string_view key, std::uint32_t recno)>& visit);
  // The number of entries, counted leaf by leaf from the blocks' counts (no key is read): a
  // walk of the index alone. The cursor is lost, as after an insert. < 0 (reported) when a
  // block cannot be read.
  [[nodiscard]] long count_entries();
  // The number a numeric or date key holds.
  static double key_number(std::string_view key);

  // Writes every change made since the last commit (write_back) and makes the file reach the
  // disk; on failure (reported) the file and the index are as the last commit left them. 0
  // or < 0.
  [[nodiscard]] int flush();

 private:
  Index();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Test hook: a smaller block capacity forces many splits and levels. 0 restores the
// capacity the block size gives.
void set_index_keys_per_block_for_tests(int keys);

}  // namespace dbase
