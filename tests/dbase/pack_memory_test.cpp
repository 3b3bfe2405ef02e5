// Pack and reindex short of memory, in a child process under an address-space limit: a table
// of wide records packs in little memory, and a pack whose keys do not fit says so (1000 with
// the index's name) and leaves every file as it was, with no temporary file behind.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "tests/dbase/file_snapshot.h"
#include "tests/dbase/memory_limit.h"
#include "tests/dbase/table_fixture.h"

namespace {

using testing_support::TableTest;
using testing_support::snapshot;
using varnholt_test::ChildEnd;
using varnholt_test::run_in_child;

struct MemoryCase {
  const char* name;
  std::vector<dbase::FieldSpec> fields;  // the first field keys the one index, KEYS.NDX
  long records;                          // every third one is marked for deletion
  bool fits;  // true: pack and reindex work in the room; false: pack reports 1000
};

// The room is far below what the old pack asked for a wide table (the record length times
// 8,192) and far below the keys of the long-key table.
constexpr long long kRoom = 8LL << 20;

const MemoryCase kCases[] = {
    {"WideRecords", {{"REF", 'C', 6, 0}, {"WIDE", 'C', 32385, 0}}, 3, true},
    {"ManyWideRecords", {{"REF", 'C', 6, 0}, {"WIDE", 'C', 32385, 0}}, 600, true},
    {"KeysBeyondTheRoom", {{"NAME", 'C', 100, 0}, {"BOOK", 'N', 2, 0}}, 300000, false},
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class PackMemory : public TableTest, public ::testing::WithParamInterface<MemoryCase> {
 protected:
  // ITEMS.DBF with the case's fields and records (record i has the key text "K<i>"), and an
  // empty KEYS.NDX on the first field; reindexed when the case's keys fit in memory.
  void make_table(const MemoryCase& c) {
    ASSERT_EQ(dbase::Table::create("ITEMS.DBF", c.fields), 0);
    table = dbase::open_table("ITEMS");
    ASSERT_GE(table, 0);
    dbase::Table& t = *dbase::table_object(table);
    ASSERT_EQ(dbase::Index::create("KEYS.NDX", c.fields[0].name, t.layout()), 0);
    ASSERT_GE(dbase::open_index("KEYS"), 0);
    const std::size_t len = static_cast<std::size_t>(t.layout().record_length);
    const long per_write = std::max<long>(1, static_cast<long>((1 << 20) / len));
    std::vector<char> records;
    for (long first = 1; first <= c.records; first += per_write) {
      const long n = std::min(per_write, c.records - first + 1);
      records.assign(static_cast<std::size_t>(n) * len, ' ');
      for (long i = 0; i < n; ++i) {
        char* r = records.data() + static_cast<std::size_t>(i) * len;
        if ((first + i) % 3 == 0) r[0] = '*';
        const std::string key = "K" + std::to_string(first + i);
        std::copy(key.begin(), key.end(), r + 1);
      }
      ASSERT_EQ(t.append_batch(records.data(), n, false), 0);
    }
    std::vector<char>().swap(records);
    ASSERT_EQ(dbase::flush(), 0);
    if (c.fits) {
      ASSERT_EQ(dbase::reindex(), 0);
    }
    (void)dbase::close_all();
  }
};

TEST_P(PackMemory, PacksInLittleMemoryOrSaysSoAndChangesNothing) {
  const MemoryCase& c = GetParam();
  if (!c.fits && varnholt_test::kAllocatorEndsTheProcess)
    GTEST_SKIP() << "the sanitizer's allocator ends the process";
  ASSERT_NO_FATAL_FAILURE(make_table(c));
  const auto before = snapshot();
  const ChildEnd end = run_in_child(kRoom, [&](std::string& log) {
    if (dbase::open_table("ITEMS") < 0 || dbase::open_index("KEYS") < 0) return 2;
    int result = dbase::pack();
    if (result == 0) result = dbase::reindex();
    log = "result " + std::to_string(result);
    for (const auto& r : reported) log += ", reported " + std::to_string(r.code) + " " + (r.extra.empty() ? "" : r.extra[0]);
    (void)dbase::close_all();
    return 0;
  });
  ASSERT_EQ(end.signal, 0) << "the child was ended by signal " << end.signal;
  ASSERT_EQ(end.status, 0) << end.output;
  if (!c.fits) {
    EXPECT_EQ(end.output, "result -1, reported 1000 KEYS.NDX");
    EXPECT_TRUE(snapshot() == before) << "files changed or left behind by a pack short of memory";
    return;
  }
  EXPECT_EQ(end.output, "result 0");
  std::vector<std::string> names;
  for (const auto& [name, bytes] : snapshot()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"ITEMS.DBF", "KEYS.NDX"}));
  ASSERT_GE(dbase::open_table("ITEMS"), 0);
  ASSERT_GE(dbase::open_index("KEYS"), 0);
  EXPECT_EQ(dbase::record_count(), c.records - c.records / 3);
  std::string why;
  EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
}

INSTANTIATE_TEST_SUITE_P(Tables, PackMemory, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
