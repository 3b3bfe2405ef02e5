/*
 * Checks index files against their table by building the same list of keys and record numbers
 * twice and comparing the two position by position. One list comes from a Perl script walking the
 * index, the other is computed from the table's records and sorted. Keys are compared as text, so
 * both sides must spell them alike.
 */
#include "tests/e2e/disk_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace e2e {
namespace {

struct Entry {
  std::string key;  // hex of the bytes, or the number as %.17g
  // Filled in and used for sorting by expected() alone; entries read from an index leave it 0.
  double number = 0;
  long recno = 0;
};

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Unsigned, so a byte from 0x80 up still gives digit indexes 0 to 15: 0xE9 becomes "e9".
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::string number_text(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The entries as XBase::Index walks the file; *ok false when it cannot read it.
std::vector<Entry> dumped(const std::string& path, bool numeric, bool* ok) {
  const std::string command = std::string("perl ") + VARNHOLT_SOURCE_DIR "/tests/dbase/ndx_dump.pl '" +
                              path + "' " + (numeric ? "num" : "char") + " 2>&1";
  std::vector<Entry> entries;
  FILE* pipe = ::popen(command.c_str(), "r");
  *ok = pipe != nullptr;
  if (!pipe) return entries;
  std::string text;
  // Read to the end before pclose, so the script can finish writing and its exit status counts.
  for (int c; (c = std::fgetc(pipe)) != EOF;) text.push_back(static_cast<char>(c));
  *ok = ::pclose(pipe) == 0;
  std::istringstream lines(text);
  std::string word;
  Entry e;
  while (lines >> word >> e.key >> e.recno) {
    if (word != "entry") {
      *ok = false;
      break;
    }
    entries.push_back(e);
  }
  return entries;
}

std::vector<Entry> expected(const DbfImage& table, const IndexKey& index) {
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < table.records.size(); ++i) {
    const std::string field = record_field(table.records[i], index.offset, index.width);
    Entry e;
    e.recno = static_cast<long>(i) + 1;
    if (index.numeric) {
      // A blank field converts to 0, so its record is expected under key "0".
      e.number = std::strtod(field.c_str(), nullptr);
      e.key = number_text(e.number);
    } else {
      e.key = hex(field);
    }
    entries.push_back(e);
  }
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    // Compared as numbers because text would put "10" before "9"; equal keys fall back to
    // ascending record number.
    if (index.numeric && a.number != b.number) return a.number < b.number;
    if (!index.numeric && a.key != b.key) return a.key < b.key;
    return a.recno < b.recno;
  });
  return entries;
}

std::vector<Entry> without(std::vector<Entry> entries, long record) {
  // Records count from 1, so 0 or less leaves the list whole.
  if (record > 0)
    std::erase_if(entries, [record](const Entry& e) { return e.recno == record; });
  return entries;
}

}  // namespace

// Returns "ok" or the first disagreement. The ignored record is dropped from both lists, so an
// index may hold it or lack it.
std::string indexes_agree(const std::string& dir, const DbfImage& table, const std::vector<IndexKey>& indexes,
                          long ignored_record) {
  if (!table.valid) return "the table file cannot be read";
  for (const IndexKey& index : indexes) {
    bool ok = false;
    const std::vector<Entry> on_disk =
        without(dumped(dir + "/" + index.file, index.numeric, &ok), ignored_record);
    if (!ok) return std::string(index.file) + ": XBase::Index cannot read it";
    const std::vector<Entry> wanted = without(expected(table, index), ignored_record);
    // Equal sizes keep on_disk[i] in range below.
    if (on_disk.size() != wanted.size())
      return std::string(index.file) + ": " + std::to_string(on_disk.size()) + " entries for " +
             std::to_string(wanted.size()) + " records";
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (on_disk[i].key != wanted[i].key || on_disk[i].recno != wanted[i].recno)
        return std::string(index.file) + ": entry " + std::to_string(i) + " is " + on_disk[i].key +
               " of record " + std::to_string(on_disk[i].recno) + ", the table gives " + wanted[i].key +
               " of record " + std::to_string(wanted[i].recno);
    }
  }
  return "ok";
}

std::vector<long> index_order(const std::string& dir, const IndexKey& index) {
  bool ok = false;
  std::vector<long> order;
  // A failed dump is not reported: the caller gets the entries parsed, perhaps none.
  for (const Entry& e : dumped(dir + "/" + index.file, index.numeric, &ok)) order.push_back(e.recno);
  return order;
}

}  // namespace e2e
