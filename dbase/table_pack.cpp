// Pack and reindex. Both build their new files beside the old ones and rename them into
// place, so that a failure or a crash at any point leaves the old file or the new one whole.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "dbase/dbf_format.h"
#include "dbase/error.h"
#include "dbase/memory_guard.h"
#include "dbase/notice.h"
#include "dbase/pack_journal.h"
#include "dbase/table.h"

namespace dbase {

int Table::collect_keys(std::size_t x, std::vector<Index::Entry>& keys) {
  keys.clear();
  Index& index = *indexes_[x];
  const std::size_t len = layout_.record_length;
  const long batch = records_per_batch(len);
  try {
    MemoryGuard guard;
    std::vector<char> chunk(len * batch);
    keys.reserve(count_);
    std::string key;
    const long written = written_records();  // the rest wait in memory for the flush
    for (long first = 1; first <= written; first += batch) {
      const long n = std::min<long>(batch, written - first + 1);
      const std::uint64_t offset = header_length_ + static_cast<std::uint64_t>(first - 1) * len;
      if (file_->read_at(offset, chunk.data(), n * len) != static_cast<long>(n * len)) {
        report_error(kErrRead, {file_name_});
        return -1;
      }
      for (long i = 0; i < n; ++i) {
        if (index.make_key(chunk.data() + i * len, key) != 0) return -1;
        keys.push_back({key, static_cast<std::uint32_t>(first + i)});
      }
    }
    for (long r = written + 1; r <= count_; ++r) {
      if (index.make_key(pending_.data() + (r - written - 1) * len, key) != 0) return -1;
      keys.push_back({key, static_cast<std::uint32_t>(r)});
    }
  } catch (const std::bad_alloc&) {
    std::vector<Index::Entry>().swap(keys);
    report_error(kErrSortMemory, {index.file_name()});
    return -1;
  }
  return 0;
}

// One index at a time: the keys of one index are all the memory a rebuild holds, and an index
// too large to sort (1000) keeps its old file while the others are rebuilt.
int Table::rebuild_indexes(std::size_t from) {
  int result = 0;
  for (std::size_t x = from; x < indexes_.size(); ++x)
    if (rebuild_index(x) != 0) result = -1;
  return result;
}

int Table::rebuild_index(std::size_t x) {
  // The rebuilt file is durable at once: so is first what it is rebuilt from.
  if (x >= indexes_.size() || flush() != 0) return -1;
  ScopedActivity doing(kReindexingActivity);
  std::vector<Index::Entry> keys;
  return collect_keys(x, keys) == 0 && indexes_[x]->rebuild(std::move(keys)) == 0 ? 0 : -1;
}

int Table::make_index(const std::string& path, std::string_view expression) {
  std::unique_ptr<Index> fresh = Index::make_fresh(path, expression, layout_);
  if (!fresh) return -1;
  indexes_.push_back(std::move(fresh));
  const std::size_t x = indexes_.size() - 1;
  // Renamed into place, the new index stays even when making the rename durable failed.
  if (rebuild_index(x) != 0 && !indexes_[x]->has_file()) {
    indexes_.pop_back();
    return -1;
  }
  return static_cast<int>(x);
}

int Table::reindex() {
  if (hold_file_lock() != 0 || flush() != 0) return -1;
  if (uncounted_stop(stored_records(), Stopped::kReindex)) return -1;
  return rebuild_indexes(0);
}

int Table::pack(const std::function<bool(const char* record)>& keep_marked) {
  if (hold_file_lock() != 0 || flush() != 0) return -1;
  // Records beyond the count are cut off by a pack. One may be an append that never got as far
  // as the count; more, or one an index refers to, mean that the header is wrong, and cutting
  // them would lose them.
  if (uncounted_stop(stored_records(), Stopped::kPack)) return -1;
  const std::string temp = path_ + ".pack";
  FileSystem& fs = file_system();
  // The journal names every file the pack will make before any is made (pack_journal.h).
  PackJournal journal(path_);
  std::vector<PackFile> files{{temp, path_}};
  for (const auto& index : indexes_) files.push_back({index->rebuild_path(), index->path()});
  if (const int code = journal.begin(files); code != 0) {
    report_error(code, {journal.file_name()});
    journal.remove();
    return -1;
  }
  if (fs.exists(temp)) fs.remove(temp);  // left by a run that was killed
  std::unique_ptr<File> out = fs.create(temp);
  if (!out) {
    report_error(kErrCreate, {"Temporary Working File Create"});
    journal.remove();
    return -1;
  }
  const auto abandon = [&]() {
    out.reset();
    fs.remove(temp);
    for (auto& index : indexes_) index->abandon_rebuild();
    journal.remove();
    return -1;
  };
  const auto fail = [&](int code, const std::string& what) {
    report_error(code, {what});
    return abandon();
  };

  // Live records, in record-number order, close up from record 1; their keys are taken on
  // the way with their new record numbers. Records go through in batches bounded in bytes.
  // Running short of memory for a batch or for the keys is reported as 1000 with what needed
  // it (the table's file, or the index whose keys no longer fit), and nothing changes.
  const std::size_t len = layout_.record_length;
  std::vector<std::vector<Index::Entry>> keys(indexes_.size());
  std::vector<unsigned char> header = dbf::encode_header(layout_, 0);
  std::uint64_t write_at = header.size();
  long live = 0;
  std::vector<std::pair<long, std::string>> removed;  // for the log, when there is one
  const std::string* needing = &file_name_;
  try {
    MemoryGuard guard;
    const long batch = records_per_batch(len);
    std::vector<char> in(len * batch), kept;
    kept.reserve(in.size());
    std::string key;
    for (long first = 1; first <= count_; first += batch) {
      const long n = std::min<long>(batch, count_ - first + 1);
      const std::uint64_t offset = header_length_ + static_cast<std::uint64_t>(first - 1) * len;
      if (file_->read_at(offset, in.data(), n * len) != static_cast<long>(n * len))
        return fail(kErrRead, file_name_);
      kept.clear();
      for (long i = 0; i < n; ++i) {
        const char* record = in.data() + i * len;
        // Only a star marks a record; any other flag is live.
        if (record[0] == '*' && !(keep_marked && keep_marked(record))) {
          if (change_log_) removed.emplace_back(first + i, std::string(record, len));
          continue;
        }
        kept.insert(kept.end(), record, record + len);
        ++live;
        for (std::size_t x = 0; x < indexes_.size(); ++x) {
          needing = &indexes_[x]->file_name();
          if (indexes_[x]->make_key(record, key) != 0) return abandon();
          keys[x].push_back({key, static_cast<std::uint32_t>(live)});
        }
        needing = &file_name_;
      }
      if (!kept.empty() && out->write_at(write_at, kept.data(), kept.size()) != 0)
        return fail(kErrWrite, file_name_);
      write_at += kept.size();
    }
  } catch (const std::bad_alloc&) {
    std::vector<std::vector<Index::Entry>>().swap(keys);
    return fail(kErrSortMemory, *needing);
  }
  const char end = dbf::kEndOfFile;
  header = dbf::encode_header(layout_, static_cast<std::uint32_t>(live));
  if (out->write_at(write_at, &end, 1) != 0 || out->write_at(0, header.data(), header.size()) != 0)
    return fail(kErrWrite, file_name_);
  if (out->sync() != 0) return fail(kErrWrite, file_name_);
  // Every new index is written beside its old one before anything is renamed, so a full disk
  // leaves the table and all its indexes as they were.
  {
    ScopedActivity doing(kReindexingActivity);
    for (std::size_t x = 0; x < indexes_.size(); ++x)
      if (indexes_[x]->prepare_rebuild(std::move(keys[x])) != 0) return abandon();
  }

  // The log is told, and made durable, before the commit: from the commit on, the next opening
  // finishes the pack whatever happens to this copy.
  const bool told = change_log_ && !removed.empty();
  if (told && change_log_->records_removing(*this, count_, removed) != 0) return abandon();
  if (told && change_log_->sync() != 0) {
    change_log_->change_abandoned(*this);
    return abandon();
  }
  std::vector<std::pair<long, std::string>>().swap(removed);
  const int placed = put_pack_in_place(out, journal, files, live, static_cast<int>(header.size()));
  if (placed == kPackNotCommitted && told) change_log_->change_abandoned(*this);
  return placed == kPackNotCommitted ? abandon() : placed;
}

int Table::check_indexes(std::string* why) {
  if (write_changed() != 0) return -1;
  for (std::size_t x = 0; x < indexes_.size(); ++x) {
    if (check_index(x, why) != 0) {
      *why = indexes_[x]->file_name() + ": " + *why;
      return -1;
    }
  }
  return 0;
}

int Table::check_index(std::size_t x, std::string* why) {
  if (x >= indexes_.size()) return -1;
  Index& index = *indexes_[x];
  std::vector<Index::Entry> expected;
  if (collect_keys(x, expected) != 0) {
    *why = "cannot read the records";
    return -1;
  }
  std::string fault;
  const long n = index.check(&fault);
  if (n < 0) {
    *why = fault;
    return -1;
  }
  if (n != count_) {
    *why = std::to_string(n) + " entries for " + std::to_string(count_) + " records";
    return -1;
  }
  std::vector<Index::Entry> stored;
  if (index.entries(stored) != 0) {
    *why = "cannot read the entries";
    return -1;
  }
  // Each record once, with its own key: in key order too then, since the walk found the
  // entries in order.
  std::vector<const std::string*> key_of(static_cast<std::size_t>(count_) + 1, nullptr);
  for (const Index::Entry& e : stored) {
    if (e.recno < 1 || e.recno > static_cast<std::uint32_t>(count_)) {
      *why = "an entry names record " + std::to_string(e.recno) + ", which the table does not have";
      return -1;
    }
    if (key_of[e.recno]) {
      *why = "record " + std::to_string(e.recno) + " has two entries";
      return -1;
    }
    key_of[e.recno] = &e.key;
  }
  for (const Index::Entry& e : expected) {
    if (*key_of[e.recno] != e.key) {
      *why = "the entry of record " + std::to_string(e.recno) + " does not hold its key";
      return -1;
    }
  }
  return 0;
}

}  // namespace dbase
