// A .DBF read as a plain program reads it, for the floors (floors.h): the header's counts, the
// field descriptors' widths, and the records as bytes, with no table engine.
#pragma once

#include <map>
#include <string>

namespace bench {

// A field's place in a record.
struct RawField {
  int offset = -1;  // -1: the table has no such field
  int width = 0;
};

// Where a table's records start, how long each is, how many the header counts, and where its
// fields stand.
struct RawTable {
  std::string path;
  long records = 0;
  long header = 0;
  long length = 0;
  std::map<std::string, RawField> fields;
  RawField field(const char* name) const {
    const auto it = fields.find(name);
    return it == fields.end() ? RawField{} : it->second;
  }
};

// Reads the header and field descriptors of the file at path. False when it cannot be read
// or counts no record.
bool read_raw_layout(const std::string& path, RawTable& table);
// Reads records [first, first + n) (from 0) of the table, open as fd, into `to`.
bool read_raw_records(const RawTable& table, int fd, long first, long n, char* to);

// A number's text as a plain program reads a dBASE field: blanks, a "-", digits, a point and
// two digits; in hundredths, and as a whole number (cut towards zero).
long long raw_hundredths(const char* p, int width);
long raw_whole_number(const char* p, int width);

}  // namespace bench
