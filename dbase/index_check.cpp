// The full consistency walk behind check() and entries(): every block reached once, counts
// and pointers in range, keys in order within and across blocks and within their parent's
// bounds, every leaf at the same depth.
#include <algorithm>

#include "dbase/index_impl.h"

namespace dbase {

// Descends recursively from the root, with one Walk object carrying the visited blocks, the leaf
// depth and the last entry through the whole pass. Key bounds go down as pointers to strings held
// by the calling frames, while entries are counted, and copied out if wanted, in index order. The
// first fault leaves its text in why and returns false through every level. walk() turns that into
// -1, which check() passes on and entries() reports as a failure.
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
    // Must come before seen[n] is read, as seen has exactly header.blocks elements; block 0 is the
    // header, so it cannot be a tree node.
    if (n == 0 || n >= m.header.blocks) return fault(at(n) + ": block number out of range");
    if (seen[n]) return fault(at(n) + ": reached twice");
    seen[n] = true;
    const std::uint8_t* b;
    if (const int r = m.load(n, &b); r != 0)
      return fault(at(n) + (r == kErrRead ? ": cannot be read" : ": its key count or pointers are out of range"));
    const int count_here = m.layout.count(b);
    // Both bounds are inclusive because one key may span two leaves: with (A, 3) ending one and
    // (A, 9) starting the next, the separator A bounds both.
    const auto within = [&](std::string_view k) {
      return (!lo || m.compare_keys(k, *lo) >= 0) && (!hi || m.compare_keys(k, *hi) <= 0);
    };
    if (!m.layout.is_leaf(b)) {
      if (count_here == 0) return fault(at(n) + ": branch without keys");
      std::string prev, key;
      // A branch has one more child than keys. Keys 10 and 20 give the children the ranges lo..10,
      // 10..20 and 20..hi.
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
    // Only a root may be an empty leaf; that is how a rebuild from no entries writes the tree.
    if (count_here == 0 && depth > 0) return fault(at(n) + ": empty leaf");
    for (int i = 0; i < count_here; ++i) {
      const std::string_view key = m.layout.key_view(b, i);
      const std::uint32_t recno = m.layout.recno(b, i);
      if (i > 0 && m.layout.child(b, i) != 0) return fault(at(n) + ": leaf entry with a child");
      if (recno == 0) return fault(at(n) + ": entry without a record number");
      if (!within(key)) return fault(at(n) + ": key outside its parent's range");
      // The last entry is kept across leaves, so neighbouring blocks are compared too. After (A,
      // 9), both (A, 3) and a second (A, 9) are faults.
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
  // The initialisers follow the field order of Walk, so a field added or moved there must be
  // matched here.
  Walk w{*this, out, {}, std::vector<bool>(header.blocks, false), -1, false, {}, 0, 0};
  if (w.visit(header.root, 0, nullptr, nullptr)) return w.count;
  if (why) *why = w.why;
  return -1;
}

long Index::check(std::string* why) const {
  impl_->trim_cache();
  Impl::Viewing viewing(*impl_);
  const long count = impl_->walk(nullptr, why);
  if (viewing.end(0) != 0) {
    if (why) *why = "its file was cut short while it was read";
    return -1;
  }
  return count;
}

int Index::entries(std::vector<Entry>& out) const {
  impl_->trim_cache();
  out.clear();
  std::string why;
  Impl::Viewing viewing(*impl_);
  const long count = impl_->walk(&out, &why);
  const long lost = viewing.end(0);
  // A file cut short takes precedence over a fault found in the walk, and either one empties out,
  // so no partial list is returned.
  if (count < 0 || lost != 0) {
    out.clear();
    return impl_->fail(lost != 0 ? kErrRead : kErrIndexFile);
  }
  return 0;
}

}  // namespace dbase
