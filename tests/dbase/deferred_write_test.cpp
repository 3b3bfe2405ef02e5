// Appends wait in memory until the flush (table_flush.cpp): every read of this copy sees them
// meanwhile, and the files are untouched until the flush writes them in a few calls and syncs
// the table alone; the indexes reach the disk when the table is closed, which clears the
// change flag. A copy that opens the table with the flag set finds what a flush cut short:
// records past the count are cut off, and a count that a power loss made reach the disk before
// its records is brought down to them. Without the flag the records past the count are still
// a header that counts too few.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/file_snapshot.h"
#include "tests/dbase/table_fixture.h"

namespace {

using testing_support::TableTest;
using varnholt_test::FaultyFileSystem;
using varnholt_test::ScopedFileSystem;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::uint32_t header_count(const std::string& bytes) {
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[4 + i])) << (8 * i);
  return n;
}

void set_header_count(std::string& bytes, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(n >> (8 * i));
}

constexpr std::size_t kHeader = 32 + 5 * 32 + 1;
constexpr std::size_t kRecord = 1 + 6 + 2 + 8 + 8 + 15;

class DeferredWrites : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    dbase::set_notice_handler([this](const std::vector<std::string>& lines) { notices.push_back(lines); });
    dbase::set_index_keys_per_block_for_tests(3);  // deep trees: appends split blocks
    make_indexed_items();
    for (int i = 1; i <= 40; ++i) {
      add("R" + std::to_string(i), i % 5, "20260101", i);
      model[i] = {"R" + std::to_string(i), i % 5};
    }
    ASSERT_EQ(dbase::close_all(), 0);
    reopen();
  }
  void TearDown() override {
    TableTest::TearDown();
    dbase::set_index_keys_per_block_for_tests(0);
    dbase::set_notice_handler(nullptr);
  }
  std::string check() {
    std::string why;
    return dbase::check_indexes(&why) == 0 ? "ok" : why;
  }
  // Every record as the model has it, in record order and in the order of BYREF and BYBOOK
  // (walked with skip), and found by a seek of its reference.
  void expect_reads_as_model() {
    ASSERT_EQ(dbase::record_count(), static_cast<long>(model.size()));
    dbase::select_index(-1);
    long n = 0;
    for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) {
      ++n;
      ASSERT_EQ(dbase::record_number(), n);
      EXPECT_EQ(trimmed(dbase::field_text(ref)), model[n].first) << "record " << n;
      EXPECT_EQ(dbase::field_integer(book), model[n].second) << "record " << n;
    }
    EXPECT_EQ(n, static_cast<long>(model.size()));
    std::vector<std::pair<std::string, long>> by_ref, by_book_walk, by_ref_walk;
    std::vector<std::pair<long, long>> by_book;
    for (const auto& [recno, item] : model) by_ref.push_back({item.first, recno}), by_book.push_back({item.second, recno});
    std::sort(by_ref.begin(), by_ref.end());
    std::sort(by_book.begin(), by_book.end());
    dbase::select_index(dbase::find_index("BYREF"));
    for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1))
      by_ref_walk.push_back({trimmed(dbase::field_text(ref)), dbase::record_number()});
    // The references are padded to six in the index: the order of the padded keys.
    std::sort(by_ref_walk.begin(), by_ref_walk.end());
    EXPECT_EQ(by_ref_walk, by_ref);
    dbase::select_index(dbase::find_index("BYBOOK"));
    std::vector<std::pair<long, long>> walked;
    for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1))
      walked.push_back({dbase::field_integer(book), dbase::record_number()});
    EXPECT_EQ(walked, by_book);
    dbase::select_index(dbase::find_index("BYREF"));
    for (const auto& [recno, item] : model) {
      ASSERT_EQ(dbase::seek_text(item.first), dbase::kMoved) << item.first;
      std::vector<long> found;
      for (; !dbase::at_eof() && trimmed(dbase::field_text(ref)) == item.first; (void)dbase::skip(1))
        found.push_back(dbase::record_number());
      EXPECT_NE(std::find(found.begin(), found.end(), recno), found.end()) << item.first;
    }
    for (const char* name : {"BYREF", "BYBOOK", "BYDATE"}) {
      const int index = dbase::find_index(name);
      EXPECT_EQ(dbase::count_index_entries(index), static_cast<long>(model.size())) << name;
      std::vector<long> recnos;
      ASSERT_EQ(dbase::visit_index_entries(index, [&](double, long r) { return recnos.push_back(r), true; }), 0);
      std::sort(recnos.begin(), recnos.end());
      EXPECT_EQ(static_cast<long>(recnos.size()), static_cast<long>(model.size())) << name;
      EXPECT_TRUE(std::adjacent_find(recnos.begin(), recnos.end()) == recnos.end()) << name;
    }
    EXPECT_EQ(check(), "ok");
  }
  static std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  std::map<long, std::pair<std::string, long>> model;  // recno -> reference, book
  std::vector<std::vector<std::string>> notices;
};

// Appends with seeks, walks, counts, checks, writes and marks of the new records between
// them, all before the flush: each read finds the records appended so far, and no file
// changes until the flush, after which the table reads the same, and again when opened anew.
TEST_F(DeferredWrites, AppendsInterleavedWithReadsSeeTheirOwnBeforeTheFlush) {
  const testing_support::Snapshot before = testing_support::snapshot();
  std::mt19937 rng(7);
  for (int i = 1; i <= 30; ++i) {
    const long recno = 40 + i;
    const std::string r = std::string(1, static_cast<char>('A' + rng() % 26)) + std::to_string(rng() % 1000);
    add(r, static_cast<long>(rng() % 7), "20260301", i);
    model[recno] = {r, dbase::field_integer(book)};
    ASSERT_EQ(dbase::record_number(), recno);
    if (i % 7 == 0) {  // a write of one appended before, keys and all
      const long back = recno - 3;
      ASSERT_EQ(dbase::go_record(back), 0);
      ASSERT_EQ(dbase::write_field(ref, "W" + std::to_string(i)), 0);
      ASSERT_EQ(dbase::write_field_integer(book, 9), 0);
      ASSERT_EQ(dbase::write_record(back), 0);
      model[back] = {"W" + std::to_string(i), 9};
    }
    if (i % 5 == 0) {
      ASSERT_NO_FATAL_FAILURE(expect_reads_as_model());
    }
  }
  ASSERT_EQ(dbase::go_record(45), 0);
  ASSERT_EQ(dbase::mark_deleted(), 0);
  EXPECT_TRUE(dbase::is_deleted());
  ASSERT_NO_FATAL_FAILURE(expect_reads_as_model());
  EXPECT_EQ(testing_support::changed_files(before, testing_support::snapshot()), "") << "written before the flush";

  ASSERT_EQ(dbase::flush(), 0);
  const std::string table = file_bytes("ITEMS.DBF");
  EXPECT_EQ(header_count(table), 70u);
  EXPECT_EQ(table.size(), kHeader + 70 * kRecord + 1);
  EXPECT_EQ(table[kHeader + 44 * kRecord], '*');
  ASSERT_NO_FATAL_FAILURE(expect_reads_as_model());
  ASSERT_EQ(dbase::close_all(), 0);
  EXPECT_EQ(file_bytes("ITEMS.DBF")[14], 0) << "the change flag is left set";
  reopen();
  EXPECT_TRUE(reported.empty());
  ASSERT_NO_FATAL_FAILURE(expect_reads_as_model());
}

// A flush of ten appends writes the table three times (the change flag, the records in one
// write, the count) and syncs it twice (the flag first, then the rest); the next flush writes
// it twice and syncs it once. The indexes' blocks are written by the flush, in runs, and
// synced only when the table is closed, once each.
TEST_F(DeferredWrites, AFlushWritesInAFewCallsAndSyncsTheTableAlone) {
  FaultyFileSystem fs;
  {
    ScopedFileSystem use(fs);
    reopen();
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "the first flush" : "the second");
      for (int i = 0; i < 10; ++i) add("F" + std::to_string(round * 10 + i), i % 3, "20260401", i);
      fs.reset_counts();
      fs.set_filter("ITEMS.DBF");
      ASSERT_EQ(dbase::flush(), 0);
      EXPECT_EQ(fs.calls(FaultyFileSystem::kWrite), round == 0 ? 3 : 2);
      EXPECT_EQ(fs.calls(FaultyFileSystem::kSync), round == 0 ? 2 : 1);
      fs.set_filter(".NDX");
      fs.reset_counts();
      ASSERT_EQ(dbase::flush(), 0);  // nothing left to write
      for (int i = 0; i < 10; ++i) add("G" + std::to_string(round * 10 + i), i % 3, "20260401", i);
      ASSERT_EQ(dbase::flush(), 0);
      EXPECT_GT(fs.calls(FaultyFileSystem::kWrite), 0);
      EXPECT_LE(fs.calls(FaultyFileSystem::kWrite), 3 * 20) << "a write a block, at most";
      EXPECT_EQ(fs.calls(FaultyFileSystem::kSync), 0) << "an index synced by a flush";
    }
    fs.reset_counts();
    ASSERT_EQ(dbase::close_all(), 0);
    EXPECT_EQ(fs.calls(FaultyFileSystem::kSync), 3) << "each index once at the close";
  }
  reopen();
  EXPECT_EQ(dbase::record_count(), 80);
  EXPECT_EQ(check(), "ok");
}

// A write of a record the file counts goes to the file at once, after the appends waiting
// before it: they are flushed first, so that the file never holds the later change without
// the earlier ones.
TEST_F(DeferredWrites, AWriteOfACountedRecordFlushesTheAppendsBeforeIt) {
  add("NEW1", 1, "20260501", 1);
  add("NEW2", 2, "20260501", 2);
  EXPECT_EQ(header_count(file_bytes("ITEMS.DBF")), 40u);
  ASSERT_EQ(dbase::go_record(3), 0);
  ASSERT_EQ(dbase::write_field(ref, "MOVED"), 0);
  ASSERT_EQ(dbase::write_record(3), 0);
  const std::string table = file_bytes("ITEMS.DBF");
  EXPECT_EQ(header_count(table), 42u);
  EXPECT_EQ(table.substr(kHeader + 2 * kRecord + 1, 6), "MOVED ");
  EXPECT_EQ(table.substr(kHeader + 41 * kRecord + 1, 6), "NEW2  ");
}

// More appends than the flush keeps in memory: the appends flush those before them on their
// own, so that what waits stays bounded (4 MiB of records); every record is there.
TEST_F(DeferredWrites, AppendsBeyondWhatIsKeptAreFlushedOnTheirOwn) {
  ASSERT_EQ(dbase::close_all(), 0);
  ASSERT_EQ(dbase::Table::create("WIDE.DBF", {{"REF", 'C', 8, 0}, {"FILL", 'C', 30000, 0}}), 0);
  ASSERT_GE(dbase::open_table("WIDE"), 0);
  const dbase::FieldHandle wref = dbase::field_by_name("REF"), fill = dbase::field_by_name("FILL");
  ASSERT_EQ(dbase::Index::create("WIDEREF.NDX", "REF", dbase::table_object(dbase::selected_table())->layout()), 0);
  ASSERT_GE(dbase::open_index("WIDEREF"), 0);
  const std::size_t empty = std::filesystem::file_size("WIDE.DBF");
  long grew_at = 0;
  for (int i = 1; i <= 200; ++i) {
    ASSERT_EQ(dbase::go_record(0), 0);
    ASSERT_EQ(dbase::write_field(wref, "W" + std::to_string(i)), 0);
    ASSERT_EQ(dbase::write_field(fill, std::string(30000, static_cast<char>('a' + i % 26))), 0);
    ASSERT_EQ(dbase::append(), 0);
    if (grew_at == 0 && std::filesystem::file_size("WIDE.DBF") > empty) grew_at = i;
  }
  EXPECT_GT(grew_at, 100) << "flushed before 3 MiB were waiting";
  EXPECT_LT(grew_at, 150) << "more than 4 MiB waiting";
  EXPECT_LT(std::filesystem::file_size("WIDE.DBF"), empty + 200 * 30009u) << "every append written at once";
  ASSERT_EQ(dbase::flush(), 0);
  EXPECT_EQ(std::filesystem::file_size("WIDE.DBF"), empty + 200 * 30009u);
  for (int i = 1; i <= 200; ++i) {
    ASSERT_EQ(dbase::seek_text("W" + std::to_string(i)), dbase::kMoved);
    EXPECT_EQ(dbase::record_number(), i);
    EXPECT_EQ(dbase::field_text(fill)[0], static_cast<char>('a' + i % 26));
  }
  std::string why;
  EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
}

// What the next opening makes of a table whose change flag is set or not, with records past
// the count or a count past the records.
struct Leftover {
  const char* name;
  bool flag;
  int past;          // whole records past the count (below 0: the count is that many past the records)
  long count;        // the count the exclusive opening finds
  long file_records; // the whole records the file holds after it
  bool told;         // the opening says that the header counts too few
};

void PrintTo(const Leftover& c, std::ostream* out) { *out << c.name; }

class OpeningAfterAFlush : public DeferredWrites, public ::testing::WithParamInterface<Leftover> {
 protected:
  // ITEMS.DBF as a crash left it: the case's records past the count (copies of record 40
  // with their own references), or a count beyond the records, and the flag.
  void leave(const Leftover& c) {
    ASSERT_EQ(dbase::close_all(), 0);
    std::string bytes = file_bytes("ITEMS.DBF");
    bytes.pop_back();  // the end-of-file mark
    for (int i = 0; i < c.past; ++i) {
      std::string record = bytes.substr(kHeader + 39 * kRecord, kRecord);
      record.replace(1, 6, "LEFT" + std::to_string(i) + " ");
      bytes += record;
    }
    bytes += '\x1A';
    if (c.past < 0) set_header_count(bytes, 40 - c.past);
    bytes[14] = c.flag ? 1 : 0;
    write_bytes("ITEMS.DBF", bytes);
  }
};

TEST_P(OpeningAfterAFlush, CutsWhatTheFlushLeftOnlyWithTheFlag) {
  const Leftover& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(leave(c));
  const std::string left = file_bytes("ITEMS.DBF");
  // Opened to be read only: nothing is written, and the records past the count are said to
  // be the table's only without the flag.
  notices.clear();
  dbase::set_read_only(true);
  reopen();
  dbase::set_read_only(false);
  EXPECT_EQ(dbase::record_count(), c.count);
  bool said = false;
  for (const auto& lines : notices) said = said || lines[0].find("but its header counts") != std::string::npos;
  EXPECT_EQ(said, c.told);
  ASSERT_EQ(dbase::close_all(), 0);
  EXPECT_EQ(file_bytes("ITEMS.DBF"), left) << "written by an opening to read only";

  notices.clear();
  reported.clear();
  reopen();
  EXPECT_TRUE(reported.empty());
  said = false;
  for (const auto& lines : notices) said = said || lines[0].find("but its header counts") != std::string::npos;
  EXPECT_EQ(said, c.told);
  EXPECT_EQ(dbase::record_count(), c.count);
  EXPECT_EQ(dbase::table_object(table)->stored_records(), c.file_records);
  if (c.told) {
    // A header that counts too few: an add is refused, and nothing changes.
    (void)dbase::go_record(0);
    (void)dbase::write_field(ref, "NEW");
    EXPECT_NE(dbase::append(), 0);
    ASSERT_EQ(dbase::close_all(), 0);
    EXPECT_EQ(file_bytes("ITEMS.DBF"), left);
    return;
  }
  EXPECT_EQ(check(), "ok");
  add("NEW", 1, "20260601", 1);
  ASSERT_EQ(dbase::close_all(), 0);
  const std::string after = file_bytes("ITEMS.DBF");
  EXPECT_EQ(header_count(after), static_cast<std::uint32_t>(c.count + 1));
  EXPECT_EQ(after.size(), kHeader + (c.count + 1) * kRecord + 1);
  EXPECT_EQ(after[14], 0);
  EXPECT_EQ(after.substr(kHeader + c.count * kRecord + 1, 6), "NEW   ");
  reopen();
  EXPECT_EQ(check(), "ok");
}

const Leftover kLeftovers[] = {
    // A flush killed between its records and its count: they are cut off.
    {"FlagAndRecordsPastTheCount", true, 3, 40, 40, false},
    // An add cut short: the one record stays, for the next add to write over.
    {"FlagAndOneRecordPastTheCount", true, 1, 40, 41, false},
    // The count of a flush reached the disk before its records (a power loss): it comes down
    // to the records the file holds.
    {"FlagAndACountPastTheRecords", true, -2, 40, 40, false},
    // Without the flag, records past the count are a header that counts too few.
    {"RecordsPastTheCountWithoutTheFlag", false, 3, 40, 43, true},
};

INSTANTIATE_TEST_SUITE_P(Leftovers, OpeningAfterAFlush, ::testing::ValuesIn(kLeftovers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
