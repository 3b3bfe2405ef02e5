// Tables and indexes read out of their files mapped for reading: records read back right while
// a table grows and shrinks in the same process, a file cut short by another process gives the
// read error and never SIGBUS, a fault outside those reads still reaches the handler installed
// before ours (or ends the process), and a walk of a whole index makes next to no read calls.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/memory_limit.h"
#include "tests/dbase/table_fixture.h"

namespace {

using testing_support::TableTest;
using varnholt_test::FaultyFileSystem;
using varnholt_test::ScopedFileSystem;

// Cuts path to length from another process, as another program would.
void cut_elsewhere(const std::string& path, off_t length) {
  const pid_t child = fork();
  if (child == 0) _exit(::truncate(path.c_str(), length) == 0 ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "cannot cut " << path;
}

// Record i of WIDE.DBF holds item `id`: REF is "R" and seven digits, TEXT the id's digits and
// then a letter of its own to the end.
std::string ref_of(long id) {
  char text[16];
  std::snprintf(text, sizeof text, "R%07ld", id);
  return text;
}
std::string text_of(long id, int width) {
  std::string t = std::to_string(id * 7919);
  t.resize(static_cast<std::size_t>(width), static_cast<char>('a' + id % 26));
  return t;
}

class MappedRead : public TableTest {
 protected:
  void TearDown() override {
    TableTest::TearDown();
    dbase::set_index_keys_per_block_for_tests(0);
  }
  // WIDE.DBF (REF C8, TEXT C<width>) with WREF.NDX on REF, open, and items 1..n in it.
  void make_wide(long n, int width) {
    width_ = width;
    ASSERT_EQ(dbase::Table::create("WIDE.DBF", {{"REF", 'C', 8, 0}, {"TEXT", 'C', width, 0}}), 0);
    open_wide(false);
    ASSERT_EQ(dbase::Index::create("WREF.NDX", "REF", dbase::table_object(table)->layout()), 0);
    ASSERT_GE(dbase::open_index("WREF"), 0);
    std::vector<long> ids;
    for (long id = 1; id <= n; ++id) ids.push_back(id);
    add_batch(ids, false);
    ASSERT_EQ(dbase::reindex(), 0);
    ASSERT_EQ(dbase::flush(), 0);
  }
  void open_wide(bool with_index) {
    table = dbase::open_table("WIDE");
    ASSERT_GE(table, 0);
    ref = dbase::field_by_name("REF");
    note = dbase::field_by_name("TEXT");
    if (with_index) {
      index = dbase::open_index("WREF");
      ASSERT_GE(index, 0);
    }
  }
  void add_batch(const std::vector<long>& ids, bool update_indexes) {
    std::string bytes;
    for (long id : ids) bytes += " " + ref_of(id) + text_of(id, width_);
    ASSERT_EQ(dbase::table_object(table)->append_batch(bytes.data(), static_cast<long>(ids.size()), update_indexes), 0);
    model.insert(model.end(), ids.begin(), ids.end());
  }
  void add_one(long id) {
    ASSERT_EQ(dbase::go_record(0), 0);
    ASSERT_EQ(dbase::write_field(ref, ref_of(id)), 0);
    ASSERT_EQ(dbase::write_field(note, text_of(id, width_)), 0);
    ASSERT_EQ(dbase::append(), 0);
    model.push_back(id);
  }
  // "" when record recno reads as the model says; otherwise what went wrong.
  std::string read_back(long recno) {
    if (dbase::go_record(recno) != 0) return "record " + std::to_string(recno) + " cannot be read";
    return current_is(model[static_cast<std::size_t>(recno - 1)]);
  }
  std::string current_is(long id) {
    const dbase::Table& wide = *dbase::table_object(table);
    const std::string r(wide.field_text(ref.field)), t(wide.field_text(note.field));
    if (r != ref_of(id) || t != text_of(id, width_))
      return "record " + std::to_string(dbase::record_number()) + " holds " + r + " " + t.substr(0, 12) +
             ", not item " + std::to_string(id);
    return "";
  }
  // Every record in record order, then in WREF's order: "" when each is as the model says.
  std::string walk_all() {
    if (dbase::record_count() != static_cast<long>(model.size()))
      return "the table counts " + std::to_string(dbase::record_count()) + " records";
    for (long recno = 1; recno <= dbase::record_count(); ++recno)
      if (std::string fault = read_back(recno); !fault.empty()) return fault;
    const int previous = dbase::select_index(index);
    long seen = 0;
    for (int r = dbase::go_top(); r == 0 && !dbase::at_eof(); r = dbase::skip(1), ++seen)
      if (std::string fault = current_is(model[static_cast<std::size_t>(dbase::record_number() - 1)]); !fault.empty())
        return fault;
    (void)dbase::select_index(previous);
    return seen == static_cast<long>(model.size()) ? "" : "the index walk met " + std::to_string(seen) + " records";
  }
  bool read_error_of(const std::string& file) const {
    for (const auto& r : reported)
      if (r.code == dbase::kErrRead && !r.extra.empty() && r.extra[0] == file) return true;
    return false;
  }
  long header() const { return dbase::table_object(table)->header_length(); }

  // For the tests that count read calls: tables opened under it stay open until TearDown.
  FaultyFileSystem fs;
  int width_ = 91;
  int index = -1;
  std::vector<long> model;  // the item of each record, by record number - 1
};

// --- a table cut short under its mapping -----------------------------------------------

struct Cut {
  const char* name;
  long keep;  // the bytes left after the header
  long read;  // the record read after the cut
};
void PrintTo(const Cut& c, std::ostream* os) { *os << c.name; }

// 400 records of 100 bytes: ten pages of the file. 300 records end at byte 30,097, inside
// its eighth page, whose bytes past that read as zeros through the mapping.
const Cut kCuts[] = {
    {"WholePagesPastTheNewEnd", 50 * 100, 400},
    {"InThePageOfTheNewEnd", 300 * 100, 301},
    {"PastTheNewEndInItsPage", 300 * 100, 310},
    {"ThroughTheRecord", 300 * 100 + 50, 301},
};

class CutShort : public MappedRead, public ::testing::WithParamInterface<Cut> {};

TEST_P(CutShort, GivesTheReadErrorAndTheRecordsLeftStillRead) {
  const Cut& c = GetParam();
  make_wide(400, 91);
  ASSERT_EQ(read_back(c.read), "");  // through the mapping
  ASSERT_EQ(read_back(1), "");
  cut_elsewhere("WIDE.DBF", header() + c.keep);
  reported.clear();
  EXPECT_LT(dbase::go_record(c.read), 0);
  EXPECT_TRUE(read_error_of("WIDE.DBF"));
  const long kept = c.keep / 100;
  for (long recno : {1L, kept / 2, kept}) EXPECT_EQ(read_back(recno), "");
  reported.clear();
  EXPECT_LT(dbase::go_record(c.read), 0);  // and again once mapped afresh
  EXPECT_TRUE(read_error_of("WIDE.DBF"));
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutShort, ::testing::ValuesIn(kCuts),
                         [](const auto& info) { return std::string(info.param.name); });

// --- faults outside our reads -----------------------------------------------------------

struct Before {
  const char* name;
  bool own_handler;  // the process has a SIGBUS handler of its own before the first mapping
};
void PrintTo(const Before& b, std::ostream* os) { *os << b.name; }
const Before kBefore[] = {{"HandlerOfItsOwn", true}, {"DefaultAction", false}};

constexpr int kOwnHandlerStatus = 42;
void own_handler(int) { _exit(kOwnHandlerStatus); }

class FaultElsewhere : public MappedRead, public ::testing::WithParamInterface<Before> {};

TEST_P(FaultElsewhere, GoesOnAsItWouldHaveWithoutUs) {
  make_wide(400, 91);
  (void)dbase::close_all();
  const bool own = GetParam().own_handler;
  const varnholt_test::ChildEnd end = varnholt_test::run_in_child(-1, [&](std::string& log) {
    const auto fail = [&log](const char* why, int status) {
      log = why;
      return status;
    };
    const struct rlimit no_core {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    struct sigaction before {};
    before.sa_handler = own ? own_handler : SIG_DFL;
    sigemptyset(&before.sa_mask);
    sigaction(SIGBUS, &before, nullptr);
    table = dbase::open_table("WIDE");
    if (table < 0 || dbase::go_record(400) != 0) return fail("the table did not open", 2);
    if (::truncate("WIDE.DBF", header() + 100) != 0) return fail("cannot cut the table", 2);
    if (dbase::go_record(400) == 0) return fail("record 400 was read after the cut", 3);
    // A mapping of our own, cut short and read: not one of the library's reads.
    const int fd = ::open("OTHER.BIN", O_RDWR | O_CREAT, 0644);
    if (fd < 0 || ::ftruncate(fd, 8192) != 0) return fail("cannot make OTHER.BIN", 2);
    void* mapped = mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED || ::ftruncate(fd, 0) != 0) return fail("cannot map OTHER.BIN", 2);
    log = std::string("read past the end of OTHER.BIN: ") + static_cast<volatile char*>(mapped)[4096];
    return 4;
  });
  if (own) {
    EXPECT_EQ(end.status, kOwnHandlerStatus) << end.output;
  } else {
    EXPECT_EQ(end.signal, SIGBUS) << end.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Handlers, FaultElsewhere, ::testing::ValuesIn(kBefore),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a table that grows and shrinks while it is read -------------------------------------

struct Reading {
  const char* name;
  bool mapped;  // false: the file cannot be mapped, and is read through a window of it
};
void PrintTo(const Reading& r, std::ostream* os) { *os << r.name; }
const Reading kReadings[] = {{"Mapped", true}, {"ThroughAWindow", false}};

class GrowAndShrink : public MappedRead, public ::testing::WithParamInterface<Reading> {};

// Records of 1,000 bytes, so that the table grows by megabytes, past the room its first
// mapping leaves, with an add taken back on the way; then a pack shortens it, and it grows
// again.
TEST_P(GrowAndShrink, EveryRecordReadsBackAsWritten) {
  fs.pass_mappings(GetParam().mapped);
  ScopedFileSystem use(fs);
  make_wide(200, 991);
  (void)dbase::close_all();
  open_wide(true);
  std::mt19937 pick(21);
  long id = 200;
  for (int i = 0; i < 1500; ++i) {
    add_one(++id);
    ASSERT_EQ(read_back(dbase::record_count()), "");
    ASSERT_EQ(read_back(static_cast<long>(pick() % model.size()) + 1), "");
  }
  // An add taken back: appends wait for the flush, so it is the flush that fails, at each of
  // its writes in turn. One that wrote the record cuts the file back to its old length under
  // the mapping; the records before it read back as written, and the next add writes where
  // that one did.
  ASSERT_EQ(dbase::flush(), 0);
  for (long n = 1;; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " of the flush fails");
    ASSERT_EQ(dbase::go_record(0), 0);
    ASSERT_EQ(dbase::write_field(ref, ref_of(id + 1)), 0);
    ASSERT_EQ(dbase::write_field(note, text_of(id + 1, width_)), 0);
    ASSERT_EQ(dbase::append(), 0);
    fs.reset_counts();
    fs.fail_nth(FaultyFileSystem::kWrite, n);
    const int flushed = dbase::flush();
    fs.disarm();
    reported.clear();
    if (fs.faults_injected() == 0) {
      ASSERT_EQ(flushed, 0);
      model.push_back(++id);  // this time it stays
      break;
    }
    EXPECT_LT(flushed, 0);
    ASSERT_EQ(dbase::record_count(), static_cast<long>(model.size()));
    ASSERT_EQ(read_back(dbase::record_count()), "");
    ASSERT_LT(n, 50) << "the flush never got through";
  }
  ASSERT_EQ(read_back(dbase::record_count()), "");
  add_one(++id);
  ASSERT_EQ(read_back(dbase::record_count()), "");
  std::vector<long> batch;
  for (int i = 0; i < 500; ++i) batch.push_back(++id);
  add_batch(batch, true);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(read_back(static_cast<long>(pick() % model.size()) + 1), "");
  ASSERT_EQ(walk_all(), "");

  std::vector<long> live;
  for (long recno = 1; recno <= dbase::record_count(); ++recno) {
    if (recno % 3 != 0) {
      live.push_back(model[static_cast<std::size_t>(recno - 1)]);
      continue;
    }
    ASSERT_EQ(dbase::go_record(recno), 0);
    ASSERT_EQ(dbase::mark_deleted(), 0);
  }
  ASSERT_EQ(dbase::pack(), 0);
  model = live;
  ASSERT_EQ(walk_all(), "");
  for (int i = 0; i < 300; ++i) {
    add_one(++id);
    ASSERT_EQ(read_back(dbase::record_count()), "");
  }
  ASSERT_EQ(dbase::flush(), 0);

  fs.reset_counts();
  ASSERT_EQ(walk_all(), "");
  const long records = dbase::record_count();
  if (GetParam().mapped) {
    EXPECT_EQ(fs.calls(FaultyFileSystem::kRead), 0);
  } else {  // the items' keys rise with their records: both walks go in record order, many
            // records a read
    EXPECT_GT(fs.calls(FaultyFileSystem::kRead), 0);
    EXPECT_LT(fs.calls(FaultyFileSystem::kRead), records / 8);
  }
  EXPECT_TRUE(reported.empty());
}

INSTANTIATE_TEST_SUITE_P(Readings, GrowAndShrink, ::testing::ValuesIn(kReadings),
                         [](const auto& info) { return std::string(info.param.name); });

// --- indexes ------------------------------------------------------------------------------

// 20,000 entries two to a block: some 15,000 blocks, more than the index keeps in memory.
class MappedIndex : public MappedRead {
 protected:
  void SetUp() override {
    MappedRead::SetUp();
    dbase::set_index_keys_per_block_for_tests(2);
    make_wide(kEntries, 91);
    (void)dbase::close_all();
  }
  static constexpr long kEntries = 20000;
};

TEST_F(MappedIndex, AWholeWalkMakesNextToNoReadCalls) {
  fs.pass_mappings(true);
  ScopedFileSystem use(fs);
  open_wide(true);
  fs.reset_counts();
  EXPECT_EQ(dbase::count_index_entries(index), kEntries);
  long visited = 0;
  EXPECT_EQ(dbase::visit_index_entries(index, [&](double, long) { return ++visited, true; }), 0);
  EXPECT_EQ(visited, kEntries);
  ASSERT_EQ(walk_all(), "");
  EXPECT_EQ(fs.calls(FaultyFileSystem::kRead), 0);
}

// Appends with their index blocks waiting for the flush, over an index used in place from its
// mapping: each read sees the waiting blocks before the mapped ones, even once the cache holds
// more than it keeps (only blocks already written are let go of), and after the flushes have
// grown the file past what was mapped, the blocks written read back through a new mapping.
TEST_F(MappedIndex, WaitingBlocksAreReadBeforeTheMappingAndAfterTheFileOutgrowsIt) {
  open_wide(true);
  ASSERT_EQ(walk_all(), "");  // blocks of the mapping checked and used in place
  struct stat before {};
  ASSERT_EQ(::stat("WREF.NDX", &before), 0);
  std::mt19937 pick(21);
  std::uniform_int_distribution<long> item(1, kEntries);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Items again: keys equal to ones there, so the new entries land all over the tree.
    for (int i = 0; i < 2000; ++i) {
      add_one(item(pick));
      if (i % 500 == 499) {
        ASSERT_EQ(dbase::count_index_entries(index), static_cast<long>(model.size()));
      }
    }
    ASSERT_EQ(walk_all(), "");
    ASSERT_EQ(dbase::flush(), 0);
    ASSERT_EQ(dbase::count_index_entries(index), static_cast<long>(model.size()));
    ASSERT_EQ(walk_all(), "");
  }
  struct stat after {};
  ASSERT_EQ(::stat("WREF.NDX", &after), 0);
  // Past the room the first mapping left (a quarter of the file, a mebibyte at least).
  ASSERT_GT(after.st_size, before.st_size + std::max<off_t>(before.st_size / 4, off_t{1} << 20));
  std::string why;
  EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
  ASSERT_EQ(dbase::close_all(), 0);
  open_wide(true);
  EXPECT_EQ(dbase::count_index_entries(index), static_cast<long>(model.size()));
  EXPECT_EQ(walk_all(), "");
}

struct IndexCut {
  const char* name;
  off_t keep;  // the bytes of WREF.NDX left
};
void PrintTo(const IndexCut& c, std::ostream* os) { *os << c.name; }
const IndexCut kIndexCuts[] = {{"AtAPage", 200 * 4096}, {"InsideAPage", 200 * 4096 + 1024}};

class IndexCutShort : public MappedIndex, public ::testing::WithParamInterface<IndexCut> {};

TEST_P(IndexCutShort, GivesTheReadError) {
  open_wide(true);
  ASSERT_EQ(dbase::count_index_entries(index), kEntries);
  cut_elsewhere("WREF.NDX", GetParam().keep);
  reported.clear();
  EXPECT_LT(dbase::count_index_entries(index), 0);
  EXPECT_TRUE(read_error_of("WREF.NDX"));
}

INSTANTIATE_TEST_SUITE_P(Cuts, IndexCutShort, ::testing::ValuesIn(kIndexCuts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
