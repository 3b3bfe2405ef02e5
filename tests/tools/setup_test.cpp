// varnholt-setup, run as a user runs it, and the ledgers it makes read back through the
// library and through python3-dbf.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/dbase/scratch_dir.h"

namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return "cannot run";
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  return out + "[exit " + std::to_string(WEXITSTATUS(status)) + "]";
}

const std::string kSetup = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-setup";

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbase::set_error_handler([this](int code, const std::vector<std::string>&) { codes.push_back(code); });
  }
  void TearDown() override {
    ledger::close_ledger();
    dbase::set_error_handler(nullptr);
  }
  std::string check_table(int table) {
    dbase::select_table(table);
    std::string why;
    return dbase::check_indexes(&why) == 0 ? "ok" : why;
  }
  testing_support::ScratchDir dir;
  std::vector<int> codes;
};

TEST_F(SetupTest, EmptyLedgerHasTheOptionsRecordAndEmptyTables) {
  ASSERT_EQ(run(kSetup + " books"), "[exit 0]");
  ASSERT_EQ(chdir("books"), 0);
  ledger::open_ledger();
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(dbase::selected_table(), ledger::NAMES1);
  EXPECT_EQ(dbase::selected_index(), ledger::NAM3);
  dbase::select_table(ledger::CASHB1);
  EXPECT_EQ(dbase::selected_index(), ledger::CBA2);
  EXPECT_EQ(dbase::record_count(), 0);
  dbase::select_table(ledger::OPTION1);
  EXPECT_EQ(dbase::record_count(), 1);
  ASSERT_EQ(dbase::seek_number(1), dbase::kMoved);
  const std::pair<dbase::FieldHandle, const char*> expected[] = {
      {ledger::OPTION, "1"},    {ledger::PAGE, "23"},      {ledger::PAUSE, "0"},     {ledger::REPTYPE, "0"},
      {ledger::FROM_ACC, "  0"}, {ledger::TO_ACC, "999"},  {ledger::FROM_PER, " 1"}, {ledger::TO_PER, "12"},
      {ledger::VAT1, "20.00"},  {ledger::VAT2, " 0.00"},   {ledger::VAT3, " 5.00"},  {ledger::VAT4, " 0.00"},
      {ledger::VAT5, "20.00"},  {ledger::VAT6, " 0.00"},   {ledger::VAT7, " 5.00"},  {ledger::VAT8, " 0.00"},
      {ledger::VAT9, " 0.00"},
  };
  for (const auto& [field, text] : expected) EXPECT_STREQ(dbase::field_text(field), text);
  for (int t : {ledger::OPTION1, ledger::CASHB1, ledger::NAMES1}) EXPECT_EQ(check_table(t), "ok");
}

TEST_F(SetupTest, NeverOverwritesAnExistingFile) {
  std::filesystem::create_directory("books");
  std::ofstream("books/CBA4.NDX") << "mine";
  EXPECT_EQ(run(kSetup + " books"), "varnholt-setup: books/CBA4.NDX already exists; nothing was changed\n[exit 2]");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("books"), {}), 1);
  std::ifstream in("books/CBA4.NDX");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
  for (const char* args : {"", " --bogus x", " --items -3 y"}) {
    const std::string out = run(kSetup + args);
    EXPECT_EQ(out.rfind("usage: varnholt-setup", 0), 0u) << args;
    EXPECT_NE(out.find("[exit 2]"), std::string::npos) << args;
  }
}

TEST_F(SetupTest, DemoLedgerIsConsistentAndReadsInPythonDbf) {
  ASSERT_EQ(run(kSetup + " --demo demo"), "[exit 0]");
  ASSERT_EQ(chdir("demo"), 0);
  ledger::open_ledger();
  ASSERT_TRUE(codes.empty());
  for (int t : {ledger::OPTION1, ledger::CASHB1, ledger::NAMES1}) EXPECT_EQ(check_table(t), "ok");

  // A believable year: twelve periods, VAT codes 0, 1 and 5, two cash books, most reconciled.
  dbase::select_table(ledger::CASHB1);
  const long items = dbase::record_count();
  EXPECT_GT(items, 200);
  EXPECT_LT(items, 1000);
  std::set<long> periods, codes_seen, books;
  long reconciled = 0;
  for (dbase::go_top(); !dbase::at_eof(); dbase::skip(1)) {
    periods.insert(dbase::field_integer(ledger::PERIOD));
    codes_seen.insert(dbase::field_integer(ledger::VAT_CODE));
    books.insert(dbase::field_integer(ledger::CB_NO));
    reconciled += dbase::field_integer(ledger::BANK_REC) != 0;
  }
  EXPECT_EQ(periods.size(), 12u);
  EXPECT_EQ(codes_seen, (std::set<long>{0, 1, 5}));
  EXPECT_EQ(books, (std::set<long>{1, 2}));
  EXPECT_GT(reconciled, items * 3 / 4);
  EXPECT_LT(reconciled, items);
  dbase::select_table(ledger::NAMES1);
  EXPECT_GE(dbase::record_count(), 15);
  ledger::close_ledger();

  if (system("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-dbf missing";
  const std::string counts = run(
      "/usr/bin/python3 -c \"import dbf\nfor n in ('OPTION1','CASHB1','NAMES1'):\n"
      "    t = dbf.Table(n + '.DBF'); t.open(dbf.READ_ONLY); print(n, len(t), len(t.field_names))\"");
  EXPECT_EQ(counts, "OPTION1 1 18\nCASHB1 " + std::to_string(items) + " 12\nNAMES1 17 3\n[exit 0]");
}

TEST_F(SetupTest, GeneratedItemsAreIndexed) {
  ASSERT_EQ(run(kSetup + " --items 5000 big"), "[exit 0]");
  ASSERT_EQ(chdir("big"), 0);
  ledger::open_ledger();
  ASSERT_TRUE(codes.empty());
  dbase::select_table(ledger::CASHB1);
  EXPECT_EQ(dbase::record_count(), 5000);
  EXPECT_EQ(check_table(ledger::CASHB1), "ok");
}

}  // namespace
