// Insert and remove: one entry at a time, splitting full blocks on the way up and joining a
// branch that lost its last key with a neighbour. Blocks are stored in the cache, to reach
// the file at write_back() (index_write.cpp), in an order that keeps the tree valid after
// each store: a new block before the header that counts it and the parent that points to
// it, a block that gives up entries before the one that takes them. A failure part way can
// lose entries from the tree in memory (the caller reports it, and undoes the change or
// rebuilds) but never breaks its order or its pointers.
#include <algorithm>
#include <cstring>

#include "dbase/index_impl.h"

namespace dbase {

Branch Index::Impl::decode_branch(const std::uint8_t* b) const {
  Branch br;
  const int count = layout.count(b);
  for (int i = 0; i < count; ++i) {
    br.keys.emplace_back(layout.key_view(b, i));
    br.children.push_back(layout.child(b, i));
  }
  br.children.push_back(layout.child(b, count));
  return br;
}

void Index::Impl::encode_branch(const Branch& br, std::uint8_t* out) const {
  std::memset(out, 0, ndx::kBlockSize);
  const int count = static_cast<int>(br.keys.size());
  layout.set_count(out, count);
  for (int i = 0; i < count; ++i) layout.set_entry(out, i, br.children[i], 0, br.keys[i]);
  layout.set_last_pointer(out, count, br.children[count]);
}

namespace {

// Splits keys [0, k) and children [0, k] of a combined branch at key m: the left keeps keys
// [0, m) with children [0, m], key m goes up, the right takes the rest.
void split_branch(const Branch& all, int m, Branch& left, std::string& up, Branch& right) {
  left.keys.assign(all.keys.begin(), all.keys.begin() + m);
  left.children.assign(all.children.begin(), all.children.begin() + m + 1);
  up = all.keys[m];
  right.keys.assign(all.keys.begin() + m + 1, all.keys.end());
  right.children.assign(all.children.begin() + m + 1, all.children.end());
}

}  // namespace

// Puts (sep, right) into the branch at path_[level] just after the child the path went
// through, whose block now holds the entries up to sep. Splits and recurses when full.
int Index::Impl::insert_into_parent(int level, std::string sep, std::uint32_t right, bool at_end) {
  std::uint8_t out[ndx::kBlockSize];
  if (level < 0) {  // the root split: a new root over the two halves
    Branch br{{std::move(sep)}, {header.root, right}};
    encode_branch(br, out);
    std::uint32_t root;
    if (const int r = append_block(out, &root); r != 0) return r;
    header.root = root;
    return store_header();
  }
  const std::uint8_t* b;
  if (const int r = load(path_[level].block, &b); r != 0) return r;
  const int j = path_[level].index;
  const int count = layout.count(b);
  if (count + 1 <= capacity) {  // room for it: the branch as encode_branch would write it
    std::memset(out, 0, sizeof out);
    layout.set_count(out, count + 1);
    for (int i = 0; i <= count; ++i) {
      const std::uint32_t child = i <= j ? layout.child(b, i) : layout.child(b, i - 1);
      const std::string_view key = i < j ? layout.key_view(b, i) : i == j ? std::string_view(sep) : layout.key_view(b, i - 1);
      layout.set_entry(out, i, i == j + 1 ? right : child, 0, key);
    }
    layout.set_last_pointer(out, count + 1, j == count ? right : layout.child(b, count));
    return store(path_[level].block, out);
  }
  Branch br = decode_branch(b);
  br.keys.insert(br.keys.begin() + j, std::move(sep));
  br.children.insert(br.children.begin() + j + 1, right);
  const int k = static_cast<int>(br.keys.size());
  // Appending in key order fills blocks: the left keeps all it can.
  const int m = at_end && j + 1 == k ? k - 2 : k / 2;
  Branch left, upper;
  std::string up;
  split_branch(br, m, left, up, upper);
  encode_branch(upper, out);
  std::uint32_t nb;
  if (const int r = append_block(out, &nb); r != 0) return r;
  encode_branch(left, out);
  if (const int r = store(path_[level].block, out); r != 0) return r;
  return insert_into_parent(level - 1, std::move(up), nb, at_end && j + 1 == k);
}

int Index::Impl::find_leaf_place(std::string_view key, std::uint32_t recno, LeafPlace* at) {
  if (const int r = descend(key, recno, true); r != 0) return r;
  at->level = static_cast<int>(path_.size()) - 1;
  at->leaf = path_[at->level].block;
  at->i = path_[at->level].index;
  if (const int r = load(at->leaf, &at->b); r != 0) return r;
  at->count = layout.count(at->b);
  at->exact = at->i < at->count && compare_entry(at->b, at->i, key, recno, true) == 0;
  return 0;
}

int Index::Impl::insert_entry(std::string_view key, std::uint32_t recno) {
  LeafPlace at;
  if (const int r = find_leaf_place(key, recno, &at); r != 0) return r;
  if (at.exact) return kErrKeyUnique;
  const int level = at.level, i = at.i, count = at.count;
  const std::uint32_t leaf = at.leaf;
  const std::uint8_t* b = at.b;
  const std::size_t rec = static_cast<std::size_t>(layout.record_size);
  // The leaf with the new entry, in a buffer with room for one entry more than a block.
  std::uint8_t wide[2 * ndx::kBlockSize] = {};
  std::memcpy(wide, b, ndx::kEntriesOffset + count * rec);
  std::memmove(layout.entry(wide, i + 1), layout.entry(wide, i), (count - i) * rec);
  layout.set_entry(wide, i, 0, recno, key);
  const int total = count + 1;
  std::uint8_t out[ndx::kBlockSize] = {};
  if (total <= capacity) {
    std::memcpy(out, wide, ndx::kEntriesOffset + total * rec);
    layout.set_count(out, total);
    return store(leaf, out);
  }
  const bool at_end = i == count;
  const int left_n = at_end ? total - 1 : total / 2;
  std::memcpy(layout.entry(out, 0), layout.entry(wide, left_n), (total - left_n) * rec);
  layout.set_count(out, total - left_n);
  std::uint32_t nb;
  if (const int r = append_block(out, &nb); r != 0) return r;
  std::memset(out, 0, sizeof out);
  std::memcpy(layout.entry(out, 0), layout.entry(wide, 0), left_n * rec);
  layout.set_count(out, left_n);
  if (const int r = store(leaf, out); r != 0) return r;
  return insert_into_parent(level - 1, std::string(layout.key_view(out, left_n - 1)), nb, at_end);
}

// The branch at path_[level] has been changed to br: write it, or mend it when it has no key
// left (a root with one child gives way to the child; any other branch joins a neighbour).
int Index::Impl::repair_branch(int level, Branch& br) {
  std::uint8_t out[ndx::kBlockSize];
  if (!br.keys.empty()) {
    encode_branch(br, out);
    return store(path_[level].block, out);
  }
  if (level == 0) {
    header.root = br.children[0];
    return store_header();
  }
  return join_lonely(level, br);
}

// The branch at path_[level] holds one child and no key. It and a neighbour under the same
// parent become one block when their keys fit (the parent loses a child), or share their keys
// evenly (the parent's key between them changes).
int Index::Impl::join_lonely(int level, Branch& lonely) {
  const std::uint8_t* b;
  if (const int r = load(path_[level - 1].block, &b); r != 0) return r;
  Branch parent = decode_branch(b);
  const int g = path_[level - 1].index;
  if (parent.keys.empty()) {  // not of our making: leave it readable by us, as it is
    std::uint8_t out[ndx::kBlockSize];
    encode_branch(lonely, out);
    return store(path_[level].block, out);
  }
  const int gl = g > 0 ? g - 1 : 0;  // the parent's key between the left and the right block
  const std::uint32_t left_block = parent.children[gl], right_block = parent.children[gl + 1];
  if (const int r = load(g > 0 ? left_block : right_block, &b); r != 0) return r;
  Branch neighbour = decode_branch(b);
  if (layout.is_leaf(b)) return kErrIndexFile;  // leaves and branches side by side
  Branch& left = g > 0 ? neighbour : lonely;
  Branch& right = g > 0 ? lonely : neighbour;
  Branch all = left;
  all.keys.push_back(parent.keys[gl]);
  all.keys.insert(all.keys.end(), right.keys.begin(), right.keys.end());
  all.children.insert(all.children.end(), right.children.begin(), right.children.end());
  // Writes go in an order that keeps the file a valid tree after each one: a failure part
  // way loses entries from the tree (a rebuild brings them back) but never breaks its order.
  std::uint8_t out[ndx::kBlockSize];
  const int k = static_cast<int>(all.keys.size());
  if (k <= capacity) {  // the parent lets go of the right block first, then the left grows
    parent.keys.erase(parent.keys.begin() + gl);
    parent.children.erase(parent.children.begin() + gl + 1);
    if (const int r = repair_branch(level - 1, parent); r != 0) return r;
    encode_branch(all, out);
    return store(left_block, out);
  }
  // The neighbour gives up what the lonely block takes: it shrinks first, then the parent's
  // key between them moves, then the lonely block grows.
  Branch l, r;
  std::string up;
  split_branch(all, k / 2, l, up, r);
  const std::uint32_t giver = g > 0 ? left_block : right_block;
  const std::uint32_t taker = g > 0 ? right_block : left_block;
  encode_branch(g > 0 ? l : r, out);
  if (const int e = store(giver, out); e != 0) return e;
  parent.keys[gl] = std::move(up);
  encode_branch(parent, out);
  if (const int e = store(path_[level - 1].block, out); e != 0) return e;
  encode_branch(g > 0 ? r : l, out);
  return store(taker, out);
}

int Index::Impl::remove_entry(std::string_view key, std::uint32_t recno) {
  LeafPlace at;
  if (const int r = find_leaf_place(key, recno, &at); r != 0) return r;
  if (!at.exact) return kErrIndexRecord;
  const int level = at.level, i = at.i, count = at.count;
  const std::uint32_t leaf = at.leaf;
  const std::uint8_t* b = at.b;
  const std::size_t rec = static_cast<std::size_t>(layout.record_size);
  std::uint8_t out[ndx::kBlockSize] = {};
  std::memcpy(out, b, ndx::kEntriesOffset + i * rec);
  std::memcpy(layout.entry(out, i), layout.entry(b, i + 1), (count - i - 1) * rec);
  layout.set_count(out, count - 1);
  if (count > 1 || level == 0) return store(leaf, out);
  // The leaf is empty: its parent lets go of it (the block stays unused until a rebuild).
  if (const int r = load(path_[level - 1].block, &b); r != 0) return r;
  Branch parent = decode_branch(b);
  const int j = path_[level - 1].index;
  const int n = static_cast<int>(parent.keys.size());
  if (n == 0) return store(leaf, out);  // not of our making: keep the empty leaf
  const int key_index = j < n ? j : n - 1;
  parent.keys.erase(parent.keys.begin() + key_index);
  parent.children.erase(parent.children.begin() + j);
  return repair_branch(level - 1, parent);
}

int Index::insert(std::string_view key, std::uint32_t recno) {
  Impl& m = *impl_;
  m.trim_cache();
  m.positioned = false;
  if (key.size() != std::size_t(m.header.key_length)) return m.fail(kErrKeyChanged);
  const int r = m.insert_entry(key, recno);
  m.path_.clear();
  return r == 0 ? 0 : m.fail(r);
}

int Index::remove(std::string_view key, std::uint32_t recno) {
  Impl& m = *impl_;
  m.trim_cache();
  m.positioned = false;
  if (key.size() != std::size_t(m.header.key_length)) return m.fail(kErrIndexRecord);
  const int r = m.remove_entry(key, recno);
  m.path_.clear();
  return r == 0 ? 0 : m.fail(r);
}

}  // namespace dbase

namespace dbase {

// --- a change undone whole -----------------------------------------------------------------

// The image of block n as the cache (or, for a block not cached, the file) holds it before the
// change first stores over it; nothing for a block the change itself added.
int Index::Impl::keep_image(std::uint32_t n) {
  if (!undo.active) return 0;
  for (const auto& [block, at] : undo.images)
    if (block == n) return 0;
  if (n != 0 && n >= undo.header.blocks) {
    undo.images.emplace_back(n, kNoImage);
    return 0;
  }
  const std::size_t at = undo.bytes.size();
  undo.bytes.resize(at + ndx::kBlockSize);
  std::uint8_t* image = undo.bytes.data() + at;
  if (n == 0) {
    std::memcpy(image, header_block, ndx::kBlockSize);
  } else if (n < cache.size() && cache[n]) {
    std::memcpy(image, cache[n]->bytes, ndx::kBlockSize);
  } else if (file->read_at(std::uint64_t(n) * ndx::kBlockSize, image, ndx::kBlockSize) !=
             static_cast<long>(ndx::kBlockSize)) {
    undo.bytes.resize(at);
    return kErrRead;  // not cached, so not unwritten: the file holds it as it stands
  }
  undo.images.emplace_back(n, at);
  return 0;
}

// Puts every kept image back into the cache, marked unwritten (the file gets the block as it
// was before the change), and forgets the blocks the change added; the cursor starts afresh.
void Index::Impl::undo_writes() {
  for (const auto& [n, at] : undo.images) {
    if (n == 0) {
      std::memcpy(header_block, undo.bytes.data() + at, ndx::kBlockSize);
    } else if (at != kNoImage) {
      if (cache.size() <= n) cache.resize(std::max<std::size_t>(n + 1, undo.header.blocks));
      if (!cache[n]) {
        cache[n] = std::make_unique<Block>();
        ++cached;
      }
      std::memcpy(cache[n]->bytes, undo.bytes.data() + at, ndx::kBlockSize);
      mark_unwritten(n);
    } else if (n < cache.size() && cache[n]) {
      cache[n].reset();
      --cached;
      if (n < block_state.size()) block_state[n] &= static_cast<std::uint8_t>(~kUnwritten);
    }
  }
  header = undo.header;
  positioned = false;
  path_.clear();
}

void Index::begin_change() {
  Impl& m = *impl_;
  m.undo.active = true;
  m.undo.header = m.header;
  m.undo.images.clear();
  m.undo.bytes.clear();
}

int Index::undo_change() {
  Impl& m = *impl_;
  if (!m.undo.active) return 0;
  m.undo_writes();
  keep_change();
  return 0;
}

void Index::keep_change() {
  Impl& m = *impl_;
  m.undo.active = false;
  m.undo.images.clear();
  m.undo.bytes.clear();
}

}  // namespace dbase
