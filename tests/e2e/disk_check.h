// Whether the files on disk agree: each .NDX of a table, as a reader we did not write
// (XBase::Index, tests/dbase/ndx_dump.pl) walks it, must hold exactly one entry per record of
// the .DBF as it stands on disk, with the record's key, in key order. Reads the files only,
// so it works while varnholt holds them open under its locks.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/ledger_fixture.h"

namespace e2e {

// An index and the field its key is: byte offset in the record (after the deletion flag),
// width, and whether the key is a number (else the field's bytes).
struct IndexKey {
  const char* file;
  int offset;
  int width;
  bool numeric;
};

inline const std::vector<IndexKey> kOptionsIndexes = {{"OPT1.NDX", 1, 1, true}};
inline const std::vector<IndexKey> kCashbookIndexes = {
    {"CBA2.NDX", 1, 6, false}, {"CBA3.NDX", 7, 2, true}, {"CBA4.NDX", 67, 3, true}, {"CBA5.NDX", 34, 1, true}};
inline const std::vector<IndexKey> kNamesIndexes = {
    {"NAM1.NDX", 1, 15, false}, {"NAM2.NDX", 16, 2, true}, {"NAM3.NDX", 18, 3, true}};

// "ok", or the first index that disagrees with the table and how. With ignored_record > 0 the
// entries of that record are left out on both sides.
std::string indexes_agree(const std::string& dir, const DbfImage& table, const std::vector<IndexKey>& indexes,
                          long ignored_record = 0);

// The records in the order of `index` as the file on disk holds it (record numbers from 1).
std::vector<long> index_order(const std::string& dir, const IndexKey& index);

}  // namespace e2e
