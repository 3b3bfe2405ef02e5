// When an index's changes reach its file. An insert or remove stores the blocks it changes in
// the cache only, marked unwritten; write_back() writes them all at once, a run of
// neighbouring blocks in one call, and the header after them. Until the writes are committed
// (commit_writes(), once the table that owns the index has made its own part durable), the
// file's bytes of every block stored over since the last commit are kept in memory, so that
// roll_back_writes() puts the file back byte for byte as that commit left it, and the index
// in memory with it.
#include <algorithm>
#include <cstring>

#include "dbase/index_impl.h"

namespace dbase {

void Index::Impl::note_committed() {
  committed.header = header;
  std::memcpy(committed.header_block, header_block, ndx::kBlockSize);
  committed.size = file_size;
  committed_images.clear();
  committed_bytes.clear();
  block_state.clear();
  unwritten.clear();
  header_unwritten = false;
  written_since_commit = false;
  written_end = 0;
  written_ranges.clear();
}

// The file's bytes of block n as the last commit left them, kept before the first store over
// it since: a whole block the file then counted, or what lay past its counted blocks.
int Index::Impl::keep_committed_image(std::uint32_t n) {
  if (block_state.size() <= n) block_state.resize(std::max<std::size_t>(n + 1, header.blocks), 0);
  if (block_state[n] & kImageKept) return 0;
  const std::uint64_t at = std::uint64_t(n) * ndx::kBlockSize;
  std::size_t size = 0;
  if (n < committed.header.blocks)
    size = ndx::kBlockSize;
  else if (committed.size > 0 && static_cast<long long>(at) < committed.size)
    size = std::min<std::uint64_t>(ndx::kBlockSize, static_cast<std::uint64_t>(committed.size) - at);
  if (size > 0) {
    const std::size_t from = committed_bytes.size();
    committed_bytes.resize(from + size);
    std::uint8_t* image = committed_bytes.data() + from;
    // Not yet stored over since the commit, so the cache (when it has the block) holds what
    // the file holds.
    if (n < committed.header.blocks && n < cache.size() && cache[n]) {
      std::memcpy(image, cache[n]->bytes, size);
    } else if (file->read_at(at, image, size) != static_cast<long>(size)) {
      committed_bytes.resize(from);
      return kErrRead;
    }
    committed_images.push_back({n, from, size});
  }
  block_state[n] |= kImageKept;
  return 0;
}

void Index::Impl::mark_unwritten(std::uint32_t n) {
  if (block_state.size() <= n) block_state.resize(std::max<std::size_t>(n + 1, header.blocks), 0);
  if (block_state[n] & kUnwritten) return;
  block_state[n] |= kUnwritten;
  unwritten.push_back(n);
}

// The file opens after any part of these writes, as after all of them (a crash part way has
// the indexes rebuilt, and a rebuild needs the index to open): first the new blocks, which
// nothing the file counts refers to yet; then the header that counts them (every block a
// branch on the file points to is then in range); then the blocks the file had.
int Index::Impl::write_back() {
  if (unwritten.empty() && !header_unwritten) return 0;
  std::sort(unwritten.begin(), unwritten.end());
  const auto still_unwritten = [&](std::uint32_t n) {
    return n < header.blocks && n < cache.size() && cache[n] && (block_state[n] & kUnwritten);
  };
  std::vector<std::uint8_t> run;
  const auto write_runs = [&](std::size_t i, std::size_t end) -> int {
    while (i < end) {
      const std::uint32_t first = unwritten[i];
      if (!still_unwritten(first)) {  // a block an undone change added: not the index's any more
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      while (j < end && unwritten[j] == first + (j - i) && still_unwritten(unwritten[j])) ++j;
      // A block alone is written from the cache; a run of them through one buffer.
      const std::uint8_t* bytes = cache[first]->bytes;
      const std::size_t length = (j - i) * ndx::kBlockSize;
      if (j - i > 1) {
        run.resize(length);
        for (std::size_t k = i; k < j; ++k)
          std::memcpy(run.data() + (k - i) * ndx::kBlockSize, cache[unwritten[k]]->bytes, ndx::kBlockSize);
        bytes = run.data();
      }
      const std::uint64_t at = std::uint64_t(first) * ndx::kBlockSize;
      written_since_commit = unsynced = true;
      written_end = std::max<std::uint64_t>(written_end, at + length);
      written_ranges.emplace_back(at, at + length);
      if (file->write_at(at, bytes, length) != 0) return kErrWrite;
      for (std::size_t k = i; k < j; ++k) block_state[unwritten[k]] &= static_cast<std::uint8_t>(~kUnwritten);
      file_size = std::max<long long>(file_size, static_cast<long long>(at + length));
      i = j;
    }
    return 0;
  };
  const std::size_t old_blocks = static_cast<std::size_t>(
      std::lower_bound(unwritten.begin(), unwritten.end(), committed.header.blocks) - unwritten.begin());
  if (const int r = write_runs(old_blocks, unwritten.size()); r != 0) return r;
  if (header_unwritten) {
    written_since_commit = unsynced = true;
    written_ranges.emplace_back(0, ndx::kBlockSize);
    if (file->write_at(0, header_block, ndx::kBlockSize) != 0) return kErrWrite;
    header_unwritten = false;
  }
  if (const int r = write_runs(0, old_blocks); r != 0) return r;
  unwritten.clear();
  return 0;
}

void Index::Impl::commit_writes() {
  if (!unwritten.empty() || header_unwritten) return;  // not all written: nothing to commit
  note_committed();
}

namespace {

// Writes n bytes at offset, or finds them there already: a write that failed (a full disk, a
// file-size limit) may have changed nothing, and then fails again when it is put back.
bool put_back(File& file, std::uint64_t at, const std::uint8_t* bytes, std::size_t n) {
  if (file.write_at(at, bytes, n) == 0) return true;
  std::vector<std::uint8_t> there(n);
  return file.read_at(at, there.data(), n) == static_cast<long>(n) && std::memcmp(there.data(), bytes, n) == 0;
}

}  // namespace

int Index::Impl::roll_back_writes() {
  int code = 0;
  if (written_since_commit) {
    const auto written = [&](std::uint64_t from, std::uint64_t to) {
      for (const auto& [a, b] : written_ranges)
        if (a < to && from < b) return true;
      return false;
    };
    for (const Image& image : committed_images) {
      const std::uint64_t at = std::uint64_t(image.block) * ndx::kBlockSize;
      if (written(at, at + image.size) && !put_back(*file, at, committed_bytes.data() + image.at, image.size))
        code = kErrWrite;
    }
    if (written(0, ndx::kBlockSize) && !put_back(*file, 0, committed.header_block, ndx::kBlockSize))
      code = kErrWrite;
    if (committed.size >= 0 && written_end > static_cast<std::uint64_t>(committed.size) &&
        file->truncate(static_cast<std::uint64_t>(committed.size)) != 0 && file->size() != committed.size)
      code = kErrWrite;
    unsynced = true;
  }
  clear_cache();
  // The blocks checked in the mapping may have been put back or cut off since.
  sound.clear();
  header = committed.header;
  std::memcpy(header_block, committed.header_block, ndx::kBlockSize);
  file_size = committed.size;
  undo.active = false;
  undo.images.clear();
  undo.bytes.clear();
  positioned = false;
  path_.clear();
  note_committed();
  return code;
}

int Index::write_back() {
  const int code = impl_->write_back();
  return code == 0 ? 0 : impl_->fail(code);
}

void Index::commit_writes() { impl_->commit_writes(); }

int Index::roll_back_writes() {
  const int code = impl_->roll_back_writes();
  return code == 0 ? 0 : impl_->fail(code);
}

std::size_t Index::unwritten_blocks() const {
  return impl_->unwritten.size() + (impl_->header_unwritten ? 1 : 0);
}

}  // namespace dbase
