// Rebuild: sort the entries, write the tree bottom-up into a new file, make it durable and
// rename it over the old one.
#include <algorithm>
#include <cstring>
#include <utility>

#include "dbase/index_impl.h"
#include "dbase/memory_guard.h"

namespace dbase {
namespace {

constexpr std::size_t kWriteChunk = 1 << 20;

// One entry to sort: the first 8 key bytes as a number that orders like the key (numbers
// through number_order, text big-endian), then the rest of a longer text key.
struct SortItem {
  std::uint64_t prefix;
  std::uint32_t recno;
  std::uint32_t index;
};

std::uint64_t text_prefix(std::string_view k) {
  std::uint64_t p = 0;
  for (std::size_t i = 0; i < 8; ++i)
    p = p << 8 | (i < k.size() ? static_cast<unsigned char>(k[i]) : 0);
  return p;
}

// Sizes of `parts` runs that share `total` items as evenly as possible.
std::size_t share(std::size_t total, std::size_t parts, std::size_t i) {
  return total / parts + (i < total % parts ? 1 : 0);
}

// Sorts by (prefix, recno): least significant 16-bit digit first, each pass stable, skipping
// digits that every item shares. For a million items this is a few times faster than a
// comparison sort.
void radix_sort(std::vector<SortItem>& items) {
  std::vector<SortItem> other(items.size());
  std::vector<std::uint32_t> counts(1 << 16);
  const auto digit = [](const SortItem& it, int d) -> std::uint32_t {
    const std::uint64_t word = d < 2 ? it.recno : it.prefix;
    return static_cast<std::uint32_t>(word >> (16 * (d < 2 ? d : d - 2))) & 0xffff;
  };
  for (int d = 0; d < 6; ++d) {
    std::fill(counts.begin(), counts.end(), 0);
    for (const SortItem& it : items) ++counts[digit(it, d)];
    if (counts[digit(items.front(), d)] == items.size()) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& c : counts) sum += std::exchange(c, sum);
    for (const SortItem& it : items) other[counts[digit(it, d)]++] = it;
    items.swap(other);
  }
}
// Entries in index order, each as a SortItem, with the way back to its key bytes.
class SortedEntries {
 public:
  SortedEntries(const std::vector<Index::Entry>& entries, bool numeric, std::size_t klen)
      : entries_(entries), numeric_(numeric), klen_(klen), long_text_(!numeric && klen > 8) {}

  // False when an entry's key has the wrong length or its record number is 0.
  bool sort() {
    items_.resize(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Index::Entry& e = entries_[i];
      if (e.key.size() != klen_ || e.recno == 0) return false;
      items_[i] = {numeric_ ? number_order(decode_number(e.key)) : text_prefix(e.key), e.recno,
                   static_cast<std::uint32_t>(i)};
    }
    const auto less = [this](const SortItem& a, const SortItem& b) { return this->less(a, b); };
    if (long_text_ || items_.size() < 4096)
      std::sort(items_.begin(), items_.end(), less);
    else
      radix_sort(items_);
    // The same entry twice would be one entry anyway.
    const auto same = [&](const SortItem& a, const SortItem& b) { return !less(a, b) && !less(b, a); };
    items_.erase(std::unique(items_.begin(), items_.end(), same), items_.end());
    return true;
  }

  const std::vector<SortItem>& items() const { return items_; }

  // The key of a sorted item. Keys of up to 8 bytes come back from the prefix itself, which
  // spares a random access into the entries for each of them. Valid until the next call.
  std::string_view key(const SortItem& item) {
    if (long_text_) return entries_[item.index].key;
    std::uint64_t bits = item.prefix;
    if (numeric_) {
      bits = (bits >> 63) ? bits & ~(1ULL << 63) : ~bits;  // number_order undone
      for (int i = 0; i < 8; ++i) buf_[i] = static_cast<char>(bits >> (8 * i));
    } else {
      for (int i = 0; i < 8; ++i) buf_[i] = static_cast<char>(bits >> (8 * (7 - i)));
    }
    return {buf_, klen_};
  }

 private:
  bool less(const SortItem& a, const SortItem& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (long_text_) {
      const int c = std::memcmp(entries_[a.index].key.data() + 8, entries_[b.index].key.data() + 8, klen_ - 8);
      if (c != 0) return c < 0;
    }
    return a.recno < b.recno;
  }

  const std::vector<Index::Entry>& entries_;
  bool numeric_;
  std::size_t klen_;
  bool long_text_;
  std::vector<SortItem> items_;
  char buf_[8];
};

// The whole new file: leaves filled evenly in order (blocks 1..), then each level of branches
// above them, the root last, and the header. Every branch gets at least two children. Empty
// when the tree would not fit the block numbers.
std::vector<std::uint8_t> build_image(SortedEntries& sorted, const ndx::BlockLayout& layout,
                                      std::size_t cap, ndx::Header& header) {
  const std::vector<SortItem>& order = sorted.items();
  std::vector<std::size_t> levels{std::max<std::size_t>(1, (order.size() + cap - 1) / cap)};
  while (levels.back() > 1) levels.push_back((levels.back() + cap) / (cap + 1));
  std::size_t blocks = 1;
  for (std::size_t n : levels) blocks += n;
  if (blocks > ndx::kMaxBlocks) return {};
  std::vector<std::uint8_t> image(blocks * ndx::kBlockSize, 0);
  const auto block_at = [&](std::size_t n) { return image.data() + n * ndx::kBlockSize; };
  // For each node of the level just written: its block and the item with its largest key.
  std::vector<std::pair<std::uint32_t, std::size_t>> nodes, parents;
  std::size_t next_block = 1, at = 0;
  for (std::size_t j = 0; j < levels[0]; ++j) {
    std::uint8_t* b = block_at(next_block);
    const std::size_t n = share(order.size(), levels[0], j);
    for (std::size_t i = 0; i < n; ++i)
      layout.set_entry(b, static_cast<int>(i), 0, order[at + i].recno, sorted.key(order[at + i]));
    ndx::BlockLayout::set_count(b, static_cast<int>(n));
    nodes.emplace_back(static_cast<std::uint32_t>(next_block++), n ? at + n - 1 : 0);
    at += n;
  }
  for (std::size_t level = 1; level < levels.size(); ++level) {
    parents.clear();
    std::size_t child = 0;
    for (std::size_t j = 0; j < levels[level]; ++j) {
      std::uint8_t* b = block_at(next_block);
      const std::size_t n = share(nodes.size(), levels[level], j);  // children, >= 2
      for (std::size_t i = 0; i + 1 < n; ++i)
        layout.set_entry(b, static_cast<int>(i), nodes[child + i].first, 0,
                         sorted.key(order[nodes[child + i].second]));
      layout.set_last_pointer(b, static_cast<int>(n - 1), nodes[child + n - 1].first);
      ndx::BlockLayout::set_count(b, static_cast<int>(n - 1));
      parents.emplace_back(static_cast<std::uint32_t>(next_block++), nodes[child + n - 1].second);
      child += n;
    }
    nodes.swap(parents);
  }
  header.root = static_cast<std::uint32_t>(blocks - 1);
  header.blocks = static_cast<std::uint32_t>(blocks);
  ndx::encode_header(header, image.data());
  return image;
}

}  // namespace

// Writes image as a new file beside the old one, makes it durable and renames it over the
// old one, which is untouched until then; the open index then works on the new file.
int Index::Impl::write_temp(std::vector<std::uint8_t> image, const ndx::Header& h) {
  abandon_temp();
  FileSystem& fs = file_system();
  const std::string temp = path + ".tmp";
  if (fs.exists(temp)) fs.remove(temp);
  std::unique_ptr<File> fresh = fs.create(temp);
  if (!fresh) return fail(kErrCreate);
  int code = 0;
  for (std::size_t off = 0; off < image.size() && code == 0; off += kWriteChunk)
    if (fresh->write_at(off, image.data() + off, std::min(kWriteChunk, image.size() - off)) != 0)
      code = kErrWrite;
  if (code == 0 && fresh->sync() != 0) code = kErrWrite;
  if (code != 0) {
    fresh.reset();
    fs.remove(temp);
    return fail(code);
  }
  pending_file = std::move(fresh);
  pending_header = h;
  pending_image = std::move(image);
  return 0;
}

int Index::Impl::commit_temp(bool keep_on_failure) {
  if (!pending_file) return fail(kErrIndexBuild);
  FileSystem& fs = file_system();
  if (fs.rename(path + ".tmp", path) != 0) {
    if (keep_on_failure) {
      pending_file.reset();
      std::vector<std::uint8_t>().swap(pending_image);
    } else {
      abandon_temp();
    }
    return fail(kErrIndexBuild);
  }
  // The open file now bears the old name; it is the index from here on.
  file = std::move(pending_file);
  forget_map();
  header = pending_header;
  file_size = static_cast<long long>(pending_image.size());
  std::memcpy(header_block, pending_image.data(), ndx::kBlockSize);
  clear_cache();
  cache.resize(std::min<std::size_t>(header.blocks, kCacheLimit));
  for (std::size_t n = 1; n < cache.size(); ++n) {
    cache[n] = std::make_unique<Block>();
    std::memcpy(cache[n]->bytes, pending_image.data() + n * ndx::kBlockSize, ndx::kBlockSize);
    ++cached;
  }
  std::vector<std::uint8_t>().swap(pending_image);
  note_committed();  // written and synced whole: nothing of the old file is left to write
  unsynced = false;
  // Renamed already: a failure here leaves the new index in place, its name perhaps not yet
  // durable (after a crash the old file or the new one, never a mixture).
  if (fs.sync_directory(path) != 0) return fail(kErrWrite);
  return 0;
}

void Index::Impl::abandon_temp() {
  if (!pending_file) return;
  pending_file.reset();
  std::vector<std::uint8_t>().swap(pending_image);
  file_system().remove(path + ".tmp");
}

int Index::prepare_rebuild(std::vector<Entry> entries) {
  Impl& m = *impl_;
  ndx::Header header = m.header;
  std::vector<std::uint8_t> image;
  // The sort and the new tree take memory in proportion to the entries: too little of it is
  // 1000 for this index, whose old file stays.
  try {
    MemoryGuard guard;
    SortedEntries sorted(entries, m.numeric(), static_cast<std::size_t>(m.header.key_length));
    if (!sorted.sort()) return m.fail(kErrIndexBuild);
    image = build_image(sorted, m.layout, static_cast<std::size_t>(m.capacity), header);
  } catch (const std::bad_alloc&) {
    std::vector<Entry>().swap(entries);
    return m.fail(kErrSortMemory);
  }
  if (image.empty()) return m.fail(kErrIndexBuild);
  return m.write_temp(std::move(image), header);
}

int Index::commit_rebuild(bool keep_on_failure) {
  Impl& m = *impl_;
  m.positioned = false;
  m.path_.clear();
  return m.commit_temp(keep_on_failure);
}

void Index::remove_left_rebuild() {
  FileSystem& fs = file_system();
  if (!impl_->pending_file && fs.exists(rebuild_path())) fs.remove(rebuild_path());
}

bool Index::has_file() const { return impl_->file != nullptr; }
std::string Index::rebuild_path() const { return impl_->path + ".tmp"; }
const std::string& Index::path() const { return impl_->path; }
std::uint64_t Index::rebuild_size() const { return impl_->pending_image.size(); }

void Index::abandon_rebuild(bool remove_file) {
  if (remove_file) return impl_->abandon_temp();
  impl_->pending_file.reset();
  std::vector<std::uint8_t>().swap(impl_->pending_image);
}

int Index::rebuild(std::vector<Entry> entries) {
  const int r = prepare_rebuild(std::move(entries));
  return r != 0 ? r : commit_rebuild();
}

}  // namespace dbase
