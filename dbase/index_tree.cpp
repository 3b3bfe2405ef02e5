// Tree descent and the cursor: first, last, next, prev, seek.
//
// The cursor is the path of (block, index) steps from the root to a leaf entry. Branch keys
// carry no record numbers (readers of the format expect 0 there), so a descent to an exact
// (key, record number) place among equal keys that span several children compares against
// each candidate child's largest entry, found down its rightmost edge.
#include <algorithm>
#include <cstring>

#include "dbase/index_impl.h"

namespace dbase {

int Index::Impl::subtree_max(std::uint32_t n, std::string* key, std::uint32_t* recno,
                             bool* empty) const {
  const int limit = max_depth();
  for (int depth = 0; depth < limit; ++depth) {
    const std::uint8_t* b;
    if (const int r = load(n, &b); r != 0) return r;
    const int count = layout.count(b);
    if (!layout.is_leaf(b)) {
      n = layout.child(b, count);
      continue;
    }
    *empty = count == 0;
    if (count > 0) {
      key->assign(layout.key_view(b, count - 1));
      *recno = layout.recno(b, count - 1);
    }
    return 0;
  }
  return kErrIndexFile;
}

// The child of branch b to descend for the first entry not less than (key, recno).
int Index::Impl::choose_child(const std::uint8_t* b, std::string_view key, std::uint32_t recno,
                              bool use_recno, int* index) const {
  const int count = layout.count(b);
  int lo = 0, hi = count;  // first key >= key
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (compare_keys(layout.key_view(b, mid), key) < 0) lo = mid + 1; else hi = mid;
  }
  *index = lo;
  if (!use_recno || lo == count || compare_keys(layout.key_view(b, lo), key) != 0) return 0;
  int end = lo, top = count;  // first key > key
  while (end < top) {
    const int mid = (end + top) / 2;
    if (compare_keys(layout.key_view(b, mid), key) <= 0) end = mid + 1; else top = mid;
  }
  // Children lo..end-1 may all hold entries equal to key; child end holds only larger keys or
  // is the first that can. Find the first whose largest entry is not less than the target.
  // An entry of a new last record goes after all of them: one look at the largest entry of
  // child end-1 finds that.
  std::string max_key;
  int first = lo, last = end;
  if (end - lo > 1) {
    std::uint32_t max_recno = 0;
    bool empty = false;
    if (const int r = subtree_max(layout.child(b, end - 1), &max_key, &max_recno, &empty); r != 0) return r;
    int c = empty ? -1 : compare_keys(max_key, key);
    if (c == 0) c = max_recno < recno ? -1 : max_recno > recno ? 1 : 0;
    if (c < 0) first = last = end;
  }
  while (first < last) {
    const int mid = (first + last) / 2;
    std::uint32_t max_recno = 0;
    bool empty = false;
    if (const int r = subtree_max(layout.child(b, mid), &max_key, &max_recno, &empty); r != 0)
      return r;
    int c = empty ? -1 : compare_keys(max_key, key);
    if (c == 0) c = max_recno < recno ? -1 : max_recno > recno ? 1 : 0;
    if (c < 0) first = mid + 1; else last = mid;
  }
  *index = first;
  return 0;
}

int Index::Impl::descend(std::string_view key, std::uint32_t recno, bool use_recno) {
  path_.clear();
  positioned = false;
  std::uint32_t n = header.root;
  const int limit = max_depth();
  for (int depth = 0; depth < limit; ++depth) {
    const std::uint8_t* b;
    if (const int r = load(n, &b); r != 0) return r;
    if (layout.is_leaf(b)) {
      int lo = 0, hi = layout.count(b);
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compare_entry(b, mid, key, recno, use_recno) < 0) lo = mid + 1; else hi = mid;
      }
      path_.push_back({n, lo});
      return 0;
    }
    int i = 0;
    if (const int r = choose_child(b, key, recno, use_recno, &i); r != 0) return r;
    path_.push_back({n, i});
    n = layout.child(b, i);
  }
  return kErrIndexFile;
}

// Pushes steps from block n down its leftmost (or rightmost) edge to a leaf; the leaf step
// stands before its first entry's place (0) or on its last (count - 1).
int Index::Impl::descend_edge(std::uint32_t n, bool rightmost) {
  const std::size_t limit = static_cast<std::size_t>(max_depth());
  for (;;) {
    if (path_.size() >= limit) return kErrIndexFile;
    const std::uint8_t* b;
    if (const int r = load(n, &b); r != 0) return r;
    const int count = layout.count(b);
    if (layout.is_leaf(b)) {
      path_.push_back({n, rightmost ? count - 1 : 0});
      return 0;
    }
    path_.push_back({n, rightmost ? count : 0});
    n = layout.child(b, rightmost ? count : 0);
  }
}

// From a leaf step that may stand past its block's end, moves on to the next entry.
long Index::Impl::settle_forward() {
  for (;;) {
    const std::uint8_t* b;
    if (const int r = load(path_.back().block, &b); r != 0) return -r;
    if (path_.back().index < layout.count(b)) {
      current = layout.recno(b, path_.back().index);
      positioned = true;
      return current;
    }
    path_.pop_back();
    for (;;) {
      if (path_.empty()) return 0;
      if (const int r = load(path_.back().block, &b); r != 0) return -r;
      if (path_.back().index < layout.count(b)) break;
      path_.pop_back();
    }
    const int i = ++path_.back().index;
    if (const int r = descend_edge(layout.child(b, i), false); r != 0) return -r;
  }
}

// From a leaf step that may stand before its block's start, moves back to the entry before.
long Index::Impl::settle_backward() {
  for (;;) {
    const std::uint8_t* b;
    if (const int r = load(path_.back().block, &b); r != 0) return -r;
    const int i = path_.back().index;
    if (i >= 0 && i < layout.count(b)) {
      current = layout.recno(b, i);
      positioned = true;
      return current;
    }
    path_.pop_back();
    for (;;) {
      if (path_.empty()) return 0;
      if (const int r = load(path_.back().block, &b); r != 0) return -r;
      if (path_.back().index > 0) break;
      path_.pop_back();
    }
    const int j = --path_.back().index;
    if (const int r = descend_edge(layout.child(b, j), true); r != 0) return -r;
  }
}

// A negative result is an unreported error code: report it and lose the position.
long Index::Impl::finish(long result) {
  if (result > 0) return result;
  positioned = false;
  path_.clear();
  if (result < 0) return fail(static_cast<int>(-result));
  return 0;
}

int Index::visit_entries(const std::function<bool(std::string_view, std::uint32_t)>& visit) {
  Impl& m = *impl_;
  m.trim_cache();
  Impl::Viewing viewing(m);
  m.path_.clear();
  m.positioned = false;
  if (const int r = m.descend_edge(m.header.root, false); r != 0)
    return static_cast<int>(m.finish(viewing.end(-r)));
  for (;;) {
    m.trim_cache();  // no block is held here: the path is of block numbers
    if (const long r = m.settle_forward(); r <= 0) return static_cast<int>(m.finish(viewing.end(r)));
    const std::uint8_t* b;
    if (const int r = m.load(m.path_.back().block, &b); r != 0)
      return static_cast<int>(m.finish(viewing.end(-r)));
    const int count = m.layout.count(b);
    for (int& i = m.path_.back().index; i < count; ++i) {
      // A sound leaf has no entry of record 0: a page lost under the mapping reads as zeros,
      // and settle_forward then ends the walk (viewing.end says why).
      const std::uint32_t recno = m.layout.recno(b, i);
      if (recno == 0) break;
      if (!visit(m.layout.key_view(b, i), recno)) return static_cast<int>(m.finish(viewing.end(0)));
    }
  }
}

long Index::count_entries() {
  Impl& m = *impl_;
  m.trim_cache();
  Impl::Viewing viewing(m);
  m.path_.clear();
  m.positioned = false;
  if (const int r = m.descend_edge(m.header.root, false); r != 0) return m.finish(viewing.end(-r));
  long entries = 0;
  for (;;) {
    m.trim_cache();
    const std::uint8_t* b;
    if (const int r = m.load(m.path_.back().block, &b); r != 0) return m.finish(viewing.end(-r));
    const int count = m.layout.count(b);
    entries += count;
    m.path_.back().index = count;  // past the leaf's end: settle_forward goes on to the next leaf
    const long r = m.settle_forward();
    if (r < 0) return m.finish(viewing.end(r));
    if (r == 0) {  // past the last leaf
      if (const long e = viewing.end(entries); e < 0) return m.finish(e);
      m.finish(0);
      return entries;
    }
  }
}

double Index::key_number(std::string_view key) { return decode_number(key); }

long Index::first() {
  Impl& m = *impl_;
  m.trim_cache();
  Impl::Viewing viewing(m);
  m.path_.clear();
  m.positioned = false;
  if (const int r = m.descend_edge(m.header.root, false); r != 0) return m.finish(viewing.end(-r));
  return m.finish(viewing.end(m.settle_forward()));
}

long Index::last() {
  Impl& m = *impl_;
  m.trim_cache();
  Impl::Viewing viewing(m);
  m.path_.clear();
  m.positioned = false;
  if (const int r = m.descend_edge(m.header.root, true); r != 0) return m.finish(viewing.end(-r));
  return m.finish(viewing.end(m.settle_backward()));
}

long Index::next() {
  Impl& m = *impl_;
  if (!m.positioned) return 0;
  m.trim_cache();
  Impl::Viewing viewing(m);
  ++m.path_.back().index;
  return m.finish(viewing.end(m.settle_forward()));
}

long Index::peek_ahead(int ahead) const {
  const Impl& m = *impl_;
  if (!m.positioned || m.path_.empty()) return 0;
  Impl::Viewing viewing(m);
  const std::uint8_t* b;
  if (m.load(m.path_.back().block, &b) != 0) return 0;
  const int i = m.path_.back().index + ahead;
  const long r = i < m.layout.count(b) ? m.layout.recno(b, i) : 0;
  return std::max(viewing.end(r), 0L);
}

long Index::prev() {
  Impl& m = *impl_;
  if (!m.positioned) return 0;
  m.trim_cache();
  Impl::Viewing viewing(m);
  --m.path_.back().index;
  return m.finish(viewing.end(m.settle_backward()));
}

long Index::seek(std::string_view key, std::uint32_t recno) {
  Impl& m = *impl_;
  m.trim_cache();
  Impl::Viewing viewing(m);
  // A prefix is ordered by its text alone, so the record number cannot narrow it.
  const bool use_recno = recno != 0 && (m.numeric() || key.size() >= std::size_t(m.header.key_length));
  if (!m.numeric() && key.size() > std::size_t(m.header.key_length))
    key = key.substr(0, static_cast<std::size_t>(m.header.key_length));
  if (const int r = m.descend(key, recno, use_recno); r != 0) return m.finish(viewing.end(-r));
  return m.finish(viewing.end(m.settle_forward()));
}

bool Index::positioned_on(std::uint32_t recno) const {
  return impl_->positioned && impl_->current == recno;
}

}  // namespace dbase
