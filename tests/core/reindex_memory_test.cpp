// Reindex short of memory, with the program's out-of-memory handler installed, in child
// processes: an index too large to sort fails alone with 1000 and its name, keeping its old
// file, while the next one is rebuilt; memory that runs out anywhere else while rebuilding is
// the fatal 900 with "Reindexing a File". Never a crash, never a half-written index.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "core/error_box.h"
#include "dbase/dbase.h"
#include "tests/core/allocation_faults.h"
#include "tests/dbase/memory_limit.h"
#include "tests/dbase/scratch_dir.h"

namespace {

using varnholt_test::ChildEnd;
using varnholt_test::run_in_child;

std::string file_bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ITEMS.DBF (NAME C width, BOOK N2) with BIG.NDX on NAME and SMALL.NDX on BOOK, opened in that
// order. The indexes are made empty: out of date until a reindex fills them.
class ReindexMemory : public ::testing::Test {
 protected:
  void make_ledger(int name_width, long records) {
    ASSERT_EQ(dbase::Table::create("ITEMS.DBF", {{"NAME", 'C', name_width, 0}, {"BOOK", 'N', 2, 0}}), 0);
    ASSERT_GE(dbase::open_table("ITEMS"), 0);
    dbase::Table& t = *dbase::table_object(dbase::selected_table());
    ASSERT_EQ(dbase::Index::create("BIG.NDX", "NAME", t.layout()), 0);
    ASSERT_EQ(dbase::Index::create("SMALL.NDX", "BOOK", t.layout()), 0);
    const std::size_t len = static_cast<std::size_t>(t.layout().record_length);
    std::vector<char> records_bytes;
    const long per_write = 10000;
    for (long first = 1; first <= records; first += per_write) {
      const long n = std::min(per_write, records - first + 1);
      records_bytes.assign(static_cast<std::size_t>(n) * len, ' ');
      for (long i = 0; i < n; ++i) {
        char* r = records_bytes.data() + static_cast<std::size_t>(i) * len;
        const std::string name = "N" + std::to_string((first + i) * 7919 % records);
        const std::string book = std::to_string((first + i) % 90);
        std::copy(name.begin(), name.end(), r + 1);
        std::copy(book.begin(), book.end(), r + 1 + name_width + 2 - book.size());
      }
      ASSERT_EQ(t.append_batch(records_bytes.data(), n, false), 0);
    }
    ASSERT_EQ(dbase::flush(), 0);
    (void)dbase::close_all();
    this->records = records;
  }
  static bool open_ledger() {
    return dbase::open_table("ITEMS") >= 0 && dbase::open_index("BIG") >= 0 && dbase::open_index("SMALL") >= 0;
  }
  // The entries of an index after a reindex in the child: records, in order, or -1 when the
  // index is damaged.
  long entries_of(const std::string& name) {
    const std::unique_ptr<dbase::Table> t = dbase::Table::open("ITEMS.DBF", false);
    std::unique_ptr<dbase::Index> index = t ? dbase::Index::open(name, t->layout()) : nullptr;
    std::string why;
    return index ? index->check(&why) : -1;
  }

  testing_support::ScratchDir dir;
  long records = 0;
};

// A real limit: the long keys of BIG do not fit in the room, the numbers of SMALL do.
TEST_F(ReindexMemory, AnIndexTooLargeToSortFailsAloneAndTheNextIsRebuilt) {
  if (varnholt_test::kAllocatorEndsTheProcess) GTEST_SKIP() << "the sanitizer's allocator ends the process";
  ASSERT_NO_FATAL_FAILURE(make_ledger(100, 400000));
  const std::string big_before = file_bytes("BIG.NDX");
  const ChildEnd end = run_in_child(44LL << 20, [&](std::string& log) {
    core::install_memory_handler();
    if (!open_ledger()) return 2;
    log = "result " + std::to_string(dbase::reindex());
    return 0;
  });
  ASSERT_EQ(end.signal, 0);
  EXPECT_EQ(end.status, 0) << "the run ended instead of going on: " << end.output;
  EXPECT_EQ(end.output, "Error Number:   1000\nNot Enough Memory to Sort\nBIG.NDX\nresult -1");
  EXPECT_TRUE(file_bytes("BIG.NDX") == big_before) << "the index that failed lost its old file";
  EXPECT_EQ(entries_of("BIG.NDX"), 0);
  EXPECT_EQ(entries_of("SMALL.NDX"), records) << "the next index was not rebuilt";
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().extension().string().size(), 4u) << "left behind: " << entry.path();
}

// Every allocation of a reindex in turn fails once. Each time the run either ends with 900
// and "Reindexing a File", or goes on with 1000 for one index, which keeps its old file; an
// index that was written is whole.
TEST_F(ReindexMemory, MemoryRunningOutAtAnyAllocation) {
  ASSERT_NO_FATAL_FAILURE(make_ledger(20, 40));
  const std::string big_before = file_bytes("BIG.NDX"), small_before = file_bytes("SMALL.NDX");
  int fatal = 0, sort = 0;
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 5000) << "reindex never got through";
    const ChildEnd end = run_in_child(-1, [&](std::string& log) {
      core::install_memory_handler();
      if (!open_ledger()) return 2;
      varnholt_test::fail_allocation(n);
      const int result = dbase::reindex();
      varnholt_test::fail_allocation(0);
      log = "result " + std::to_string(result) + (varnholt_test::allocations_failed() ? "" : ", nothing failed");
      return 0;
    });
    SCOPED_TRACE("allocation " + std::to_string(n) + ": " + end.output);
    ASSERT_EQ(end.signal, 0);
    const bool big_old = file_bytes("BIG.NDX") == big_before, small_old = file_bytes("SMALL.NDX") == small_before;
    EXPECT_TRUE(big_old || entries_of("BIG.NDX") == records);
    EXPECT_TRUE(small_old || entries_of("SMALL.NDX") == records);
    if (end.output == "result 0, nothing failed") {
      EXPECT_FALSE(big_old || small_old);
      break;
    }
    if (end.status == 1) {
      EXPECT_EQ(end.output, "Error Number:    900\nOut of Memory\nReindexing a File\n");
      ++fatal;
    } else {
      ASSERT_EQ(end.status, 0);
      const bool big = end.output == "Error Number:   1000\nNot Enough Memory to Sort\nBIG.NDX\nresult -1";
      const bool small = end.output == "Error Number:   1000\nNot Enough Memory to Sort\nSMALL.NDX\nresult -1";
      EXPECT_TRUE(big || small);
      EXPECT_TRUE(big ? big_old : small_old) << "the index that failed lost its old file";
      ++sort;
    }
    std::ofstream("BIG.NDX", std::ios::binary) << big_before;
    std::ofstream("SMALL.NDX", std::ios::binary) << small_before;
    std::filesystem::remove("BIG.NDX.tmp");
    std::filesystem::remove("SMALL.NDX.tmp");
  }
  EXPECT_GT(fatal, 0);
  EXPECT_GT(sort, 0);
}

}  // namespace
