// Rebuild (sort, then write the tree bottom-up into a new file renamed over the old one) and
// the full consistency walk behind check() and entries().
#include <algorithm>
#include <cstring>
#include <utility>

#include "dbase/index_impl.h"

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

}  // namespace

int Index::rebuild(std::vector<Entry> entries) {
  Impl& m = *impl_;
  m.positioned = false;
  m.path_.clear();
  const std::size_t klen = static_cast<std::size_t>(m.header.key_length);
  std::vector<SortItem> order(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.key.size() != klen || e.recno == 0) return m.fail(kErrIndexBuild);
    order[i] = {m.numeric() ? number_order(decode_number(e.key)) : text_prefix(e.key), e.recno,
                static_cast<std::uint32_t>(i)};
  }
  const bool long_text = !m.numeric() && klen > 8;
  const auto less = [&](const SortItem& a, const SortItem& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (long_text) {
      const int c = std::memcmp(entries[a.index].key.data() + 8, entries[b.index].key.data() + 8, klen - 8);
      if (c != 0) return c < 0;
    }
    return a.recno < b.recno;
  };
  if (long_text || order.size() < 4096)
    std::sort(order.begin(), order.end(), less);
  else
    radix_sort(order);
  // The same entry twice would be one entry anyway.
  order.erase(std::unique(order.begin(), order.end(),
                          [&](const SortItem& a, const SortItem& b) { return !less(a, b) && !less(b, a); }),
              order.end());

  // The key of a sorted item. Keys of up to 8 bytes come back from the prefix itself, which
  // spares a random access into entries for each of them.
  char key_buf[8];
  const auto key_of = [&](const SortItem& item) -> std::string_view {
    if (long_text) return entries[item.index].key;
    std::uint64_t bits = item.prefix;
    if (m.numeric()) {
      bits = (bits >> 63) ? bits & ~(1ULL << 63) : ~bits;  // number_order undone
      for (int i = 0; i < 8; ++i) key_buf[i] = static_cast<char>(bits >> (8 * i));
    } else {
      for (int i = 0; i < 8; ++i) key_buf[i] = static_cast<char>(bits >> (8 * (7 - i)));
    }
    return {key_buf, klen};
  };

  // Level sizes, leaves first: every branch gets at least two children.
  const std::size_t cap = static_cast<std::size_t>(m.capacity);
  std::vector<std::size_t> levels{std::max<std::size_t>(1, (order.size() + cap - 1) / cap)};
  while (levels.back() > 1) levels.push_back((levels.back() + cap) / (cap + 1));
  std::size_t blocks = 1;
  for (std::size_t n : levels) blocks += n;
  if (blocks > ndx::kMaxBlocks) return m.fail(kErrIndexBuild);

  std::vector<std::uint8_t> image(blocks * ndx::kBlockSize, 0);
  const auto block_at = [&](std::size_t n) { return image.data() + n * ndx::kBlockSize; };
  // For each node of the level just written: its block and the entry holding its largest key.
  std::vector<std::pair<std::uint32_t, std::size_t>> nodes, parents;
  std::size_t next_block = 1, at = 0;
  for (std::size_t j = 0; j < levels[0]; ++j) {
    std::uint8_t* b = block_at(next_block);
    const std::size_t n = share(order.size(), levels[0], j);
    for (std::size_t i = 0; i < n; ++i)
      m.layout.set_entry(b, static_cast<int>(i), 0, order[at + i].recno, key_of(order[at + i]));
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
        m.layout.set_entry(b, static_cast<int>(i), nodes[child + i].first, 0,
                           key_of(order[nodes[child + i].second]));
      m.layout.set_last_pointer(b, static_cast<int>(n - 1), nodes[child + n - 1].first);
      ndx::BlockLayout::set_count(b, static_cast<int>(n - 1));
      parents.emplace_back(static_cast<std::uint32_t>(next_block++), nodes[child + n - 1].second);
      child += n;
    }
    nodes.swap(parents);
  }
  ndx::Header header = m.header;
  header.root = static_cast<std::uint32_t>(blocks - 1);
  header.blocks = static_cast<std::uint32_t>(blocks);
  ndx::encode_header(header, image.data());

  // The new file beside the old one; the old one is untouched until the rename.
  FileSystem& fs = file_system();
  const std::string temp = m.path + ".tmp";
  if (fs.exists(temp)) fs.remove(temp);
  std::unique_ptr<File> file = fs.create(temp);
  if (!file) return m.fail(kErrCreate);
  int code = 0;
  for (std::size_t off = 0; off < image.size() && code == 0; off += kWriteChunk)
    if (file->write_at(off, image.data() + off, std::min(kWriteChunk, image.size() - off)) != 0)
      code = kErrWrite;
  if (code == 0 && file->sync() != 0) code = kErrWrite;
  if (code == 0 && fs.rename(temp, m.path) != 0) code = kErrIndexBuild;
  if (code != 0) {
    file.reset();
    fs.remove(temp);
    return m.fail(code);
  }
  // The open file now bears the old name; it is the index from here on.
  m.file = std::move(file);
  m.header = header;
  m.clear_cache();
  m.cache.resize(std::min(blocks, Impl::kCacheLimit));
  for (std::size_t n = 1; n < m.cache.size(); ++n) {
    m.cache[n] = std::make_unique<Impl::Block>();
    std::memcpy(m.cache[n]->bytes, block_at(n), ndx::kBlockSize);
    ++m.cached;
  }
  if (fs.sync_directory(m.path) != 0) return m.fail(kErrWrite);
  return 0;
}

struct Index::Impl::Walk {
  const Index::Impl& m;
  std::vector<Index::Entry>* out;
  std::string why;
  std::vector<bool> seen;
  int leaf_depth = -1;
  bool have_last = false;
  std::string last_key;
  std::uint32_t last_recno = 0;
  long count = 0;

  bool fault(std::string text) {
    why = std::move(text);
    return false;
  }
  static std::string at(std::uint32_t n) { return "block " + std::to_string(n); }

  // Visits block n, whose keys must lie within [lo, hi] (nullptr: unbounded).
  bool visit(std::uint32_t n, int depth, const std::string* lo, const std::string* hi) {
    if (depth >= m.max_depth()) return fault(at(n) + ": tree deeper than its file allows");
    if (n == 0 || n >= m.header.blocks) return fault(at(n) + ": block number out of range");
    if (seen[n]) return fault(at(n) + ": reached twice");
    seen[n] = true;
    const std::uint8_t* b;
    if (const int r = m.load(n, &b); r != 0)
      return fault(at(n) + (r == kErrRead ? ": cannot be read" : ": more keys than a block holds"));
    const int count_here = m.layout.count(b);
    const auto within = [&](std::string_view k) {
      return (!lo || m.compare_keys(k, *lo) >= 0) && (!hi || m.compare_keys(k, *hi) <= 0);
    };
    if (!m.layout.is_leaf(b)) {
      if (count_here == 0) return fault(at(n) + ": branch without keys");
      std::string prev, key;
      for (int i = 0; i <= count_here; ++i) {
        if (i < count_here) {
          key.assign(m.layout.key_view(b, i));
          if (!within(key)) return fault(at(n) + ": key outside its parent's range");
          if (i > 0 && m.compare_keys(key, prev) < 0) return fault(at(n) + ": keys out of order");
        }
        const std::uint32_t c = m.layout.child(b, i);
        if (c == 0) return fault(at(n) + ": branch entry without a child");
        if (!visit(c, depth + 1, i > 0 ? &prev : lo, i < count_here ? &key : hi)) return false;
        prev = key;
      }
      return true;
    }
    if (leaf_depth < 0) leaf_depth = depth;
    if (depth != leaf_depth) return fault(at(n) + ": leaves at different depths");
    if (count_here == 0 && depth > 0) return fault(at(n) + ": empty leaf");
    for (int i = 0; i < count_here; ++i) {
      const std::string_view key = m.layout.key_view(b, i);
      const std::uint32_t recno = m.layout.recno(b, i);
      if (i > 0 && m.layout.child(b, i) != 0) return fault(at(n) + ": leaf entry with a child");
      if (recno == 0) return fault(at(n) + ": entry without a record number");
      if (!within(key)) return fault(at(n) + ": key outside its parent's range");
      if (have_last) {
        int c = m.compare_keys(key, last_key);
        if (c == 0) c = recno < last_recno ? -1 : recno > last_recno ? 1 : 0;
        if (c <= 0) return fault(at(n) + ": entries out of order");
      }
      have_last = true;
      last_key.assign(key);
      last_recno = recno;
      ++count;
      if (out) out->push_back({std::string(key), recno});
    }
    return true;
  }
};

long Index::Impl::walk(std::vector<Entry>* out, std::string* why) const {
  Walk w{*this, out, {}, std::vector<bool>(header.blocks, false), -1, false, {}, 0, 0};
  if (w.visit(header.root, 0, nullptr, nullptr)) return w.count;
  if (why) *why = w.why;
  return -1;
}

long Index::check(std::string* why) const {
  impl_->trim_cache();
  return impl_->walk(nullptr, why);
}

int Index::entries(std::vector<Entry>& out) const {
  impl_->trim_cache();
  out.clear();
  std::string why;
  if (impl_->walk(&out, &why) < 0) {
    out.clear();
    return impl_->fail(kErrIndexFile);
  }
  return 0;
}

}  // namespace dbase
