#include <cstring>

#include "dbase/error.h"
#include "dbase/numeric.h"
#include "dbase/table.h"

namespace dbase {

// A record that cannot be read ends the walk: the table stands at end of file, so a loop
// "while not at end of file, skip" always ends.
int Table::load(long recno) {
  if (read_record(recno, buffer_.data()) != 0) return to_end(), -1;
  original_ = buffer_;
  recno_ = buffer_recno_ = recno;
  changed_ = false;
  eof_ = bof_ = false;
  return 0;
}

int Table::load_from_index(long recno) {
  if (recno > count_ || recno < 1) {
    report_error(kErrIndexRecord, {indexes_[selected_]->file_name()});
    return to_end(), -1;
  }
  return load(recno);
}

// Past the last record: the buffer is blank and the position is one past the last record.
void Table::to_end() {
  blank_buffer();
  buffer_recno_ = 0;
  changed_ = false;
  recno_ = count_ + 1;
  eof_ = true;
}

int Table::go(long recno) {
  if (write_changed() != 0) return -1;
  if (recno <= 0) {
    blank_buffer();
    buffer_recno_ = 0;
    changed_ = false;
    return 0;
  }
  if (recno > count_) {
    report_error(kErrRead, {file_name_});
    return -1;
  }
  return load(recno);
}

// The first (top) or last (bottom) record in the order in force.
int Table::to_edge(bool last) {
  if (write_changed() != 0) return -1;
  bof_ = false;
  long r = 0;
  if (selected_ >= 0) {
    r = last ? indexes_[selected_]->last() : indexes_[selected_]->first();
    if (r < 0) return to_end(), -1;
  } else {
    r = last ? count_ : count_ > 0 ? 1 : 0;
  }
  if (r == 0) return to_end(), kPastEnd;
  return selected_ >= 0 ? load_from_index(r) : load(r);
}

int Table::top() { return to_edge(false); }
int Table::bottom() { return to_edge(true); }

namespace {
constexpr int kPrefetchEntries = 4;  // the fastest of 2 to 32 for the walks of a cash book
}  // namespace

int Table::skip(long n) {
  if (write_changed() != 0) return -1;
  bof_ = false;
  if (count_ == 0) return to_end(), n < 0 ? kAtFirst : kPastEnd;
  if (selected_ < 0) {
    const long from = eof_ ? count_ + 1 : recno_ < 1 ? 1 : recno_;
    const long target = from + n;
    if (target < 1) {
      if (load(1) != 0) return -1;
      bof_ = true;
      return kAtFirst;
    }
    if (target > count_) return to_end(), kPastEnd;
    return load(target) == 0 ? kMoved : -1;
  }

  Index& index = *indexes_[selected_];
  const bool forward = n >= 0;
  long r;
  if (eof_ || recno_ < 1 || recno_ > count_) {
    if (forward) return kPastEnd;
    r = index.last();  // back from the end: the last record is one step
    ++n;
  } else if (index.positioned_on(static_cast<std::uint32_t>(recno_))) {
    r = recno_;
  } else {
    std::string key;
    if (index.make_key(original_.data(), key) != 0) return to_end(), -1;
    r = index.seek(key, static_cast<std::uint32_t>(recno_));
    if (r == 0) r = index.last();  // not in an out-of-date index: carry on from its end
  }
  for (; r > 0 && n > 0; --n) r = index.next();
  // A walk in an index order jumps about the file: the record a few entries on is fetched
  // meanwhile, so that the walk does not wait for each record's memory in turn.
  if (r > 0 && forward) {
    const long ahead = index.peek_ahead(kPrefetchEntries);
    if (ahead > 0 && ahead <= count_) prefetch_record(ahead);
  }
  for (; r > 0 && n < 0; ++n) r = index.prev();
  if (r < 0) return to_end(), -1;
  if (r > 0) return load_from_index(r) == 0 ? kMoved : -1;
  if (forward) return to_end(), kPastEnd;
  r = index.first();
  if (r <= 0) return to_end(), -1;
  if (load_from_index(r) != 0) return -1;
  bof_ = true;
  return kAtFirst;
}

Index* Table::seek_index() {
  if (indexes_.empty()) return nullptr;
  return selected_ >= 0 ? indexes_[selected_].get() : indexes_.back().get();
}

int Table::seek_key(Index& index, const std::string& key) {
  const long r = index.seek(key, 0);
  if (r < 0) return to_end(), -1;
  bof_ = false;
  if (r == 0) return to_end(), kPastEnd;
  if (r > count_) {
    report_error(kErrIndexRecord, {index.file_name()});
    return to_end(), -1;
  }
  if (load(r) != 0) return -1;
  std::string found;
  if (index.make_key(buffer_.data(), found) != 0) return -1;
  return index.compare(found, key) == 0 ? kMoved : kFoundAfter;
}

int Table::seek_number(double value) {
  Index* index = seek_index();
  if (!index) {
    report_error(kErrNoIndex, {file_name_});
    return -1;
  }
  if (index->key_type() == 'C') return kPastEnd;  // nothing moves
  if (write_changed() != 0) return -1;
  return seek_key(*index, index->key_from_number(value));
}

int Table::seek_text(std::string_view text) {
  Index* index = seek_index();
  if (!index) {
    report_error(kErrNoIndex, {file_name_});
    return -1;
  }
  if (index->key_type() == 'N') return seek_number(parse_number(text));
  if (index->key_type() == 'D') return seek_number(static_cast<double>(date_to_day(text)));
  if (write_changed() != 0) return -1;
  return seek_key(*index, index->key_from_text(text));
}

int Table::seek_date(std::string_view ccyymmdd) {
  Index* index = seek_index();
  if (index && index->key_type() == 'C') return seek_text(ccyymmdd);
  return seek_number(static_cast<double>(date_to_day(ccyymmdd)));
}

}  // namespace dbase
