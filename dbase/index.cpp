// Opening, creating and the key handling of an index; the block cache.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "dbase/index_impl.h"
#include "dbase/numeric.h"

namespace dbase {
namespace {

// Zero leaves the capacity alone. A positive value lowers the capacity that open and make_fresh
// set, though not below ndx::kMinKeysPerBlock and not above the header's max_keys.
int g_test_keys_per_block = 0;

std::string last_component(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name without a dot is kept whole, since substr takes npos as the rest of the text:
// "cashb1.ndx" and "cashb1" both give "CASHB1". The cast to unsigned char keeps toupper defined
// for bytes above 127.
std::string base_name_upper(const std::string& file_name) {
  std::string n = file_name.substr(0, file_name.find_last_of('.'));
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return n;
}

char type_of(Value::Type t) {
  return t == Value::kNumeric ? 'N' : t == Value::kDate ? 'D' : t == Value::kLogical ? 'L' : 'C';
}

// The code for an expression that cannot key an index of key_length bytes (0 for any length).
int key_fault(const Expression& e, int key_length, int key_type) {
  if (e.type() == Value::kLogical) return kErrKeyLogical;
  const bool numeric = e.type() != Value::kCharacter;
  // A key length of 0 stands for an index about to be made, so just the range 1 to kMaxKeyLength
  // is checked.
  if (key_length == 0) return e.length() > ndx::kMaxKeyLength ? kErrKeyTooLong
                              : e.length() < 1                ? kErrIndexFile
                                                              : 0;
  // For an existing index the expression must still give what the header recorded. Dates count as
  // numeric here. If a text expression's length has gone from 8 to 10 since the index was built,
  // the stored keys no longer fit and the result is kErrKeyChanged.
  if (numeric != (key_type == 1) || e.length() != key_length) return kErrKeyChanged;
  return 0;
}

}  // namespace

void set_index_keys_per_block_for_tests(int keys) { g_test_keys_per_block = keys; }
int index_keys_per_block_for_tests() { return g_test_keys_per_block; }

// Returns -1 so that int functions can return the call itself; those returning a pointer write
// "return m.fail(code), nullptr".
int Index::Impl::fail(int code) const {
  report_error(code, {file_name});
  return -1;
}

// Two plus the number of halvings that bring header.blocks down to 1: 1000 blocks take 9 halvings
// and give 11.
int Index::Impl::max_depth() const {
  int depth = 2;
  for (std::uint32_t n = header.blocks; n > 1; n >>= 1) ++depth;
  return depth;
}

// Dropping a block frees its bytes, so a pointer that load_anew gave out into the cache dangles
// after a trim that drops the block. Trim where no such pointer is still in use.
void Index::Impl::trim_cache() const {
  // Blocks stored and not yet written back are the only copy of their bytes: they stay.
  const std::size_t limit = (map ? kCacheLimit : kUnmappedCacheLimit) + unwritten.size();
  if (cached <= limit) return;
  if (unwritten.empty()) return clear_cache();
  for (std::size_t n = 0; n < cache.size(); ++n)
    if (cache[n] && !(n < block_state.size() && (block_state[n] & kUnwritten))) cache[n].reset(), --cached;
}

int Index::Impl::load_anew(std::uint32_t n, const std::uint8_t** out) const {
  // A block stored and not yet written back lives in the cache alone (the trim keeps it): the
  // file and its mapping hold an older version, which must never be read in its place.
  if (n < block_state.size() && (block_state[n] & kUnwritten)) return kErrIndexFile;
  const std::uint64_t end = std::uint64_t(n + 1) * ndx::kBlockSize;
  // A block is used in place when a view is open, the mapping is watched and has lost no page, and
  // the block lies wholly within both the mapping and the known file size. The second bound
  // matters because the mapping is longer than the file.
  if (viewing && in_place && !map_lost && end <= map->length() && static_cast<long long>(end) <= file_size) {
    const std::uint8_t* b = mapped + (end - ndx::kBlockSize);
    if (layout.count(b) != 0) {  // one of no entries is read from the file (read_block)
      if (!block_is_sound(b)) return kErrIndexFile;
      // Sized for the whole index at once, so that a walk through rising block numbers does not
      // grow it step by step.
      if (sound.size() <= n) sound.resize(std::max<std::size_t>(n + 1, header.blocks));
      sound[n] = true;
      *out = b;
      return 0;
    }
  }
  // The private copy enters the cache after it has been read and checked, so a failed block leaves
  // nothing behind and the next call reads it again. Growing the cache vector moves the owning
  // pointers, not the blocks, so byte pointers given out earlier stay valid.
  auto block = std::make_unique<Block>();
  if (const int r = read_block(n, block->bytes); r != 0) return r;
  if (!block_is_sound(block->bytes)) return kErrIndexFile;
  if (cache.size() <= n) cache.resize(std::max<std::size_t>(n + 1, header.blocks));
  *out = block->bytes;
  cache[n] = std::move(block);
  ++cached;
  return 0;
}

// Blocks within the file as this index knows it (file_size) are read out of the file mapped
// for reading, which sees every write made through the file: a walk of the whole index makes
// no system call. The mapping reaches past the file's end, so that the index can grow into it.
// A block that reads as no entries there (a file cut short under the mapping reads as zeros)
// and one whose page is gone are read from the file instead, which tells a short file.
void Index::Impl::refresh_map() const {
  if (map_lost) forget_map();
  if (map_refused || !file || file_size < static_cast<long long>(ndx::kBlockSize) || map_is_current()) return;
  // Pointers into the old mapping end here, and the marks in sound go with it because they vouch
  // for bytes seen through that mapping.
  map.reset();
  mapped = nullptr;
  sound.clear();
  // Spare room is a quarter of the file but at least 1 MiB, and the sum is rounded up to a
  // multiple of 4096. A file of 100,000 bytes gets 1,048,576 more, 1,148,576 in all, and is mapped
  // as 1,150,976.
  const std::uint64_t room = std::max<std::uint64_t>(file_size / 4, std::uint64_t{1} << 20);
  map = file->map(static_cast<std::size_t>((file_size + room + 4095) / 4096 * 4096));
  map_refused = !map;
  // watch() fails when all its places are taken. The mapping still serves read_block then, which
  // copies out of it, but load_anew hands out no pointers into it.
  in_place = map && map->watch();
  if (map) mapped = reinterpret_cast<const std::uint8_t*>(map->data());
}

int Index::Impl::read_block(std::uint32_t n, std::uint8_t* out) const {
  const std::uint64_t at = std::uint64_t(n) * ndx::kBlockSize, end = at + ndx::kBlockSize;
  // While a view is open the mapping is not replaced, since the viewer may hold pointers into it.
  if (!viewing && !map_refused && !map_is_current()) refresh_map();
  if (map && end <= map->length() && static_cast<long long>(end) <= file_size) {
    const bool whole = map->copy_out(at, out, ndx::kBlockSize);
    if (whole && layout.count(out) != 0) return 0;
    // The copy may contain zeros from a replaced page, so it is discarded and the file read below
    // overwrites it. The flag stops further use in place and makes the next refresh_map forget
    // this mapping.
    if (!whole) map_lost = true;
  }
  const long got = file->read_at(at, out, ndx::kBlockSize);
  return got == static_cast<long>(ndx::kBlockSize) ? 0 : kErrRead;
}

bool Index::Impl::block_is_sound(const std::uint8_t* b) const {
  const int count = layout.count(b);
  // Checked first, because the loops below use count to index into the block.
  if (count > header.max_keys) return false;
  if (layout.is_leaf(b)) {
    for (int i = 0; i < count; ++i)
      if (layout.child(b, i) != 0 || layout.recno(b, i) == 0) return false;
    return true;
  }
  // An inner block has one child more than it has keys, hence the <=. Each child must lie in 1 to
  // blocks - 1, block 0 being the header: with 10 blocks, a child of 10 is refused.
  for (int i = 0; i <= count; ++i)
    if (layout.child(b, i) == 0 || layout.child(b, i) >= header.blocks) return false;
  return true;
}

// Changes the cached block and marks it unwritten; the file itself is not written here. Both keep_
// calls come before the bytes change, and if either fails the cached block is left as it was.
int Index::Impl::store(std::uint32_t n, const std::uint8_t* bytes) {
  if (n == 0 || n >= header.blocks) return kErrIndexFile;
  if (const int r = keep_image(n); r != 0) return r;
  if (const int r = keep_committed_image(n); r != 0) return r;
  if (cache.size() <= n) cache.resize(std::max<std::size_t>(n + 1, header.blocks));
  if (!cache[n]) {
    cache[n] = std::make_unique<Block>();
    ++cached;
  }
  // The caller may pass the cached block's own bytes, edited in place; memcpy must not be given
  // overlapping ranges.
  if (cache[n]->bytes != bytes) std::memcpy(cache[n]->bytes, bytes, ndx::kBlockSize);
  mark_unwritten(n);
  return 0;
}

int Index::Impl::store_header() {
  if (const int r = keep_image(0); r != 0) return r;
  ndx::encode_header(header, header_block);
  header_unwritten = true;
  return 0;
}

// The count goes up before store, which refuses numbers not below header.blocks, and comes back
// down if store fails. With 10 blocks the new one is number 10 and the count becomes 11.
int Index::Impl::append_block(const std::uint8_t* bytes, std::uint32_t* n) {
  if (header.blocks >= ndx::kMaxBlocks) return kErrIndexFile;
  *n = header.blocks++;
  if (const int r = store(*n, bytes); r != 0) {
    --header.blocks;
    return r;
  }
  return store_header();
}

// Numeric keys are compared by value, not by their stored bytes. Texts are compared bytewise, and
// the result is not symmetric: "AB" against "ABC" gives -1, but "ABC" against "AB" gives 0. With
// the stored key as a, a shorter search text thus matches each key that begins with it.
int Index::Impl::compare_keys(std::string_view a, std::string_view b) const {
  if (numeric() && a.size() == 8 && b.size() == 8) {
    const std::uint64_t x = number_order(decode_number(a)), y = number_order(decode_number(b));
    return x < y ? -1 : x > y ? 1 : 0;
  }
  const std::size_t n = std::min(a.size(), b.size());
  const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : 0;
}

// With use_recno, equal keys are ordered by record number: an entry for record 7 comes before one
// sought for record 12.
int Index::Impl::compare_entry(const std::uint8_t* block, int i, std::string_view key,
                               std::uint32_t recno, bool use_recno) const {
  const int c = compare_keys(layout.key_view(block, i), key);
  if (c != 0 || !use_recno) return c;
  const std::uint32_t r = layout.recno(block, i);
  return r < recno ? -1 : r > recno ? 1 : 0;
}

Index::Index() : impl_(std::make_unique<Impl>()) {}
// An index let go of with changes not yet written (one used on its own, without a table that
// flushes it) writes them, unsynced, as every change was written before it was let go of.
Index::~Index() {
  // reopen moves impl_ out of its temporary Index, which is then destroyed with none.
  if (!impl_) return;
  if (impl_->file && !impl_->read_only) {
    if (const int code = impl_->write_back(); code != 0) impl_->fail(code);
  }
  impl_->abandon_temp();
}

std::unique_ptr<Index> Index::open(const std::string& path, const RecordLayout& layout, bool read_only) {
  std::unique_ptr<Index> index(new Index());
  Impl& m = *index->impl_;
  m.path = find_file_nocase(path);
  m.file_name = last_component(path);
  m.name = base_name_upper(m.file_name);
  m.read_only = read_only;
  m.file = read_only ? file_system().open_read_only(m.path) : file_system().open(m.path);
  if (!m.file) {
    report_error(kErrOpen, open_failure(m.file_name, m.path));
    return nullptr;
  }
  const long long size = m.file->size();
  std::uint8_t head[ndx::kBlockSize];
  if (size < static_cast<long long>(ndx::kBlockSize) ||
      m.file->read_at(0, head, ndx::kBlockSize) != static_cast<long>(ndx::kBlockSize))
    return m.fail(kErrRead), nullptr;
  m.header = ndx::decode_header(head);
  m.file_size = size;
  std::memcpy(m.header_block, head, ndx::kBlockSize);
  m.note_committed();
  // The header is checked before its block count, key length and expression are relied on.
  if (!ndx::check_header(m.header)) return m.fail(kErrIndexFile), nullptr;
  // A file longer than its block count needs is accepted; a shorter one is refused.
  if (static_cast<long long>(m.header.blocks) * static_cast<long long>(ndx::kBlockSize) > size)
    return m.fail(kErrRead), nullptr;
  int code = 0;
  m.expr = Expression::parse(m.header.expression, layout, &code);
  if (!m.expr) return m.fail(code), nullptr;
  if ((code = key_fault(*m.expr, m.header.key_length, m.header.key_type)) != 0)
    return m.fail(code), nullptr;
  m.type_char = type_of(m.expr->type());
  m.layout = {m.header.key_length, m.header.record_size};
  m.capacity = m.header.max_keys;
  if (const int t = index_keys_per_block_for_tests(); t > 0)
    m.capacity = std::min(m.capacity, std::max(t, ndx::kMinKeysPerBlock));
  // The root is read (and checked) in place: a copy that only reads keeps no block of its own.
  Impl::Viewing viewing(m);
  const std::uint8_t* root;
  // A successful load is not enough: the root was perhaps checked in the mapping, where a lost
  // page reads as zeros, so the view must also end without a fault.
  if ((code = m.load(m.header.root, &root)) == 0 && viewing.end(0) != 0) code = kErrRead;
  if (code != 0) return m.fail(code), nullptr;
  return index;
}

// Builds the state in memory alone: no file is opened or created here, and the path is taken as
// given, without the search that ignores case.
std::unique_ptr<Index> Index::make_fresh(const std::string& path, std::string_view expression,
                                         const RecordLayout& layout) {
  std::unique_ptr<Index> index(new Index());
  Impl& m = *index->impl_;
  m.path = path;
  m.file_name = last_component(path);
  m.name = base_name_upper(m.file_name);
  int code = 0;
  m.expr = Expression::parse(expression, layout, &code);
  if (!m.expr) return m.fail(code), nullptr;
  if ((code = key_fault(*m.expr, 0, 0)) != 0) return m.fail(code), nullptr;
  m.header = ndx::make_header(m.expr->length(), m.expr->type() != Value::kCharacter, m.expr->source());
  m.type_char = type_of(m.expr->type());
  m.layout = {m.header.key_length, m.header.record_size};
  m.capacity = m.header.max_keys;
  if (const int t = index_keys_per_block_for_tests(); t > 0)
    m.capacity = std::min(m.capacity, std::max(t, ndx::kMinKeysPerBlock));
  return index;
}

// The new copy is opened first, so a failure leaves this index as it was. The old names are
// carried over because open derives them from the path, which may by now have the spelling on
// disk. No write_back of the old state is made here, so changes to be kept must be flushed before
// the call.
int Index::reopen(const RecordLayout& layout) {
  std::unique_ptr<Index> fresh = open(impl_->path, layout, impl_->read_only);
  if (!fresh) return -1;
  fresh->impl_->file_name = impl_->file_name;
  fresh->impl_->name = impl_->name;
  impl_->abandon_temp();
  impl_ = std::move(fresh->impl_);
  return 0;
}

int Index::create(const std::string& path, std::string_view expression, const RecordLayout& layout) {
  const std::string file_name = last_component(path);
  const auto fail = [&](int code) {
    report_error(code, {file_name});
    return -1;
  };
  int code = 0;
  std::unique_ptr<Expression> expr = Expression::parse(expression, layout, &code);
  if (!expr) return fail(code);
  if ((code = key_fault(*expr, 0, 0)) != 0) return fail(code);
  FileSystem& fs = file_system();
  if (fs.exists(path)) return fail(kErrCreate);
  std::unique_ptr<File> file = fs.create(path);
  if (!file) return fail(kErrCreate);
  const ndx::Header h = ndx::make_header(expr->length(), expr->type() != Value::kCharacter,
                                         expr->source());
  // Two zeroed blocks: the header goes at the start, and the second is left as a block of no
  // entries.
  std::uint8_t image[2 * ndx::kBlockSize] = {};
  ndx::encode_header(h, image);
  if (file->write_at(0, image, sizeof image) != 0 || file->sync() != 0) {
    file.reset();
    fs.remove(path);
    return fail(kErrWrite);
  }
  file.reset();
  // Syncing the file does not make its directory entry durable; this does.
  if (fs.sync_directory(path) != 0) return fail(kErrWrite);
  return 0;
}

const std::string& Index::name() const { return impl_->name; }
const std::string& Index::file_name() const { return impl_->file_name; }
char Index::key_type() const { return impl_->type_char; }
int Index::key_length() const { return impl_->header.key_length; }
const std::string& Index::expression() const { return impl_->expr->source(); }
bool Index::unique() const { return impl_->header.unique != 0; }

// Evaluates into the scratch value shared by the whole index, so although it is const, two threads
// must not call it on one index at once. Texts are padded with blanks or cut to the key length:
// "AB" becomes "AB   " for a length of 5.
int Index::make_key(const char* record, std::string& key) const {
  Impl& m = *impl_;
  int code = 0;
  if (m.expr->evaluate(record, m.scratch, &code) != 0) return m.fail(code);
  if (m.scratch.type == Value::kCharacter) {
    key.assign(m.scratch.text);
    key.resize(static_cast<std::size_t>(m.header.key_length), ' ');
  } else {
    key = encode_number(m.scratch.number);
  }
  return 0;
}

std::string Index::key_from_number(double value) const {
  if (impl_->numeric()) return encode_number(value);
  return format_number(value, impl_->header.key_length, 0);
}

// A text is cut to the key length but, unlike in make_key, not padded, so that compare_keys can
// match it as a prefix. For a date index, leading blanks are skipped and the next eight characters
// tried as a date; anything else is parsed as a number, like the text for a numeric index.
std::string Index::key_from_text(std::string_view text) const {
  const Impl& m = *impl_;
  if (!m.numeric()) return std::string(text.substr(0, static_cast<std::size_t>(m.header.key_length)));
  if (m.type_char == 'D') {
    std::string_view t = text;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    if (is_valid_date(t.substr(0, 8))) return encode_number(static_cast<double>(date_to_day(t.substr(0, 8))));
  }
  return encode_number(parse_number(text));
}

int Index::compare(std::string_view a, std::string_view b) const {
  return impl_->compare_keys(a, b);
}

int Index::flush() {
  Impl& m = *impl_;
  if (!m.file) return 0;
  int code = m.write_back();
  // The sync follows a successful write-back and is skipped when nothing is unsynced.
  // commit_writes comes after both, so the rollback below is still possible if either fails.
  if (code == 0 && m.unsynced && m.file->sync() != 0) code = kErrWrite;
  if (code != 0) {
    (void)m.roll_back_writes();  // the failure is the one reported
    return m.fail(code);
  }
  m.unsynced = false;
  m.commit_writes();
  return 0;
}

}  // namespace dbase
