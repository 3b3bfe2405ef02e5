// Posting an analysis sheet and finishing one at start-up, against the files: which lines a
// sheet posts, the journal's reading of damaged files, a write that fails at each point in
// turn (what is posted is what the outcome says, a prefix of the sheet), and a crash at each
// point in turn (after the next start the sheet is in the cash book whole, or not at all).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "entry/analysis_sheet.h"
#include "entry/posting_journal.h"
#include "entry/sheet_posting.h"
#include "ledger/audit_log.h"
#include "ledger/ledger.h"
#include "tests/browser/scratch_ledger.h"
#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/scratch_dir.h"

namespace entry {
namespace {

using varnholt_test::FaultyFileSystem;
using varnholt_test::ScopedFileSystem;

void set_text(char* to, const char* text, int length) {
  std::memset(to, ' ', length);
  std::memcpy(to, text, std::min<std::size_t>(std::strlen(text), length));
}

// Lines 1, 3 and 4 and the VAT line are filled; line 2 is a negative receipt.
AnalysisSheet four_line_sheet() {
  AnalysisSheet s;
  blank_sheet(s);
  set_text(s.reference, "CHQ9", 6);
  s.cash_book = 2;
  std::memcpy(s.date, "20260131", 8);
  s.period = 10;
  const struct {
    const char* details;
    double received, paid;
    int nominal, code;
  } lines[] = {{"Sales", 120, 0, 100, 5}, {"Refund", -4, 0, 100, 5}, {"Stock", 0, 80.5, 200, 1}, {"Swap", -1, 2, 210, 0}};
  for (int i = 0; i < 4; ++i) {
    set_text(s.lines[i].details, lines[i].details, 15);
    s.lines[i].received = lines[i].received;
    s.lines[i].paid = lines[i].paid;
    s.lines[i].nominal = static_cast<std::int16_t>(lines[i].nominal);
    s.lines[i].vat_code = static_cast<std::int16_t>(lines[i].code);
  }
  s.vat_line.received = 21;
  s.vat_line.paid = 14.09;
  s.vat_line.nominal = 900;
  s.vat_line.vat_code = 5;
  return s;
}

TEST(SheetLines, ALineIsFilledWhenReceivedPlusPaidIsAboveZero) {
  const struct {
    double received, paid;
    bool filled;
  } kCases[] = {{50, 0, true}, {0, 0, false}, {-10, 0, false}, {-10, 25, true},
                {0, 0.01, true}, {-5, 5, false}, {0, -3, false}, {10, -10, false}};
  for (const auto& c : kCases) {
    SheetLine line{};
    line.received = c.received;
    line.paid = c.paid;
    EXPECT_EQ(line_filled(line), c.filled) << c.received << " and " << c.paid;
  }
}

TEST(SheetLines, TheTotalsAddEveryLineAndTheVatLine) {
  const AnalysisSheet s = four_line_sheet();
  const SheetTotals t = add_up(s);
  EXPECT_DOUBLE_EQ(t.received, 120 - 4 - 1 + 21);
  EXPECT_DOUBLE_EQ(t.paid, 80.5 + 2 + 14.09);
  EXPECT_DOUBLE_EQ(t.balance, t.received - t.paid);
}

// A ledger in a scratch folder whose files go through a faulty file system, with three items
// in the cash book already.
class Posting : public ::testing::Test {
 protected:
  void SetUp() override {
    dbase::set_error_handler([this](int code, const std::vector<std::string>&) { errors.push_back(code); });
    std::string existing;
    ASSERT_EQ(ledger::create_ledger(dir.path(), &existing), 0);
    open();
    for (const char* ref : {"A1", "ZZ", "M5"}) {
      dbase::select_table(ledger::CASHB1);
      ASSERT_EQ(dbase::go_record(0), 0);
      ASSERT_EQ(dbase::write_field(ledger::CASHREF2, ref), 0);
      ASSERT_EQ(dbase::write_field(ledger::NETRECD, 1.0), 0);
      ASSERT_EQ(dbase::append(), 0);
      ASSERT_EQ(dbase::flush(), 0);
    }
    std::vector<int> lines;
    images = sheet_records(four_line_sheet(), &lines);
    ASSERT_EQ(lines, (std::vector<int>{1, 3, 4, kVatLineNumber}));
    ASSERT_EQ(images.size(), 4u);
    ledger::close_ledger();
    ASSERT_TRUE(errors.empty());
  }
  void TearDown() override {
    ledger::close_ledger();
    dbase::set_error_handler(nullptr);
  }
  void open() {
    ledger::open_ledger();
    dbase::select_table(ledger::CASHB1);
  }
  // The records after the first three, as they stand.
  std::vector<std::string> posted_records() {
    std::vector<std::string> out;
    dbase::select_table(ledger::CASHB1);
    dbase::Table* t = dbase::table_object(ledger::CASHB1);
    for (long n = 4; n <= dbase::record_count(); ++n) {
      (void)dbase::go_record(n);
      out.emplace_back(t->buffer(), t->layout().record_length);
    }
    return out;
  }
  std::string check() {
    dbase::select_table(ledger::CASHB1);
    std::string why;
    return dbase::check_indexes(&why) == 0 ? "ok" : why;
  }
  std::vector<std::string> first_images(std::size_t n) const {
    return std::vector<std::string>(images.begin(), images.begin() + n);
  }

  testing_support::ScratchDir dir;
  std::vector<int> errors;
  std::vector<std::string> images;
};

TEST_F(Posting, TheSheetsRecordsCarryItsFieldsAndTheVatLineItsAmountsAsVat) {
  open();
  const PostingOutcome out = post_sheet(four_line_sheet());
  EXPECT_FALSE(out.failed);
  EXPECT_EQ(out.posted, (std::vector<int>{1, 3, 4, kVatLineNumber}));
  EXPECT_TRUE(out.not_posted.empty());
  EXPECT_EQ(out.first_record, 4);
  EXPECT_EQ(posted_records(), images);
  using namespace ledger;
  const struct {
    long record;
    const char* details;
    double net_received, vat_received, net_paid, vat_paid;
    long nominal, code;
  } kExpected[] = {{4, "Sales          ", 120, 0, 0, 0, 100, 5},
                   {5, "Stock          ", 0, 0, 80.5, 0, 200, 1},
                   {6, "Swap           ", -1, 0, 2, 0, 210, 0},
                   {7, "VAT Recd/Paid  ", 0, 21, 0, 14.09, 900, 5}};
  for (const auto& e : kExpected) {
    SCOPED_TRACE(e.record);
    ASSERT_EQ(dbase::go_record(e.record), 0);
    EXPECT_STREQ(dbase::field_text(CASHREF2), "CHQ9  ");
    EXPECT_EQ(dbase::field_integer(CB_NO), 2);
    EXPECT_STREQ(dbase::field_text(DATE), "20260131");
    EXPECT_EQ(dbase::field_integer(PERIOD), 10);
    EXPECT_STREQ(dbase::field_text(DETAILS), e.details);
    EXPECT_DOUBLE_EQ(dbase::field_number(NETRECD), e.net_received);
    EXPECT_DOUBLE_EQ(dbase::field_number(VATRECD), e.vat_received);
    EXPECT_DOUBLE_EQ(dbase::field_number(NETPAID), e.net_paid);
    EXPECT_DOUBLE_EQ(dbase::field_number(VATPAID), e.vat_paid);
    EXPECT_EQ(dbase::field_integer(NL_NO), e.nominal);
    EXPECT_EQ(dbase::field_integer(VAT_CODE), e.code);
    EXPECT_STREQ(dbase::field_text(BANK_REC), " 0");
  }
  EXPECT_EQ(check(), "ok");
  EXPECT_FALSE(dbase::file_system().exists(kJournalFile));
  EXPECT_TRUE(errors.empty());
}

TEST_F(Posting, AJournalThatDoesNotAddUpIsDamaged) {
  const PostingJournal journal{3, 72, {std::string(72, 'a'), std::string(72, 'b')}};
  open();
  ASSERT_EQ(write_journal(journal), 0);
  ledger::close_ledger();
  const std::string whole = [] {
    auto f = dbase::file_system().open(kJournalFile);
    std::string bytes(static_cast<std::size_t>(f->size()), '\0');
    f->read_at(0, bytes.data(), bytes.size());
    return bytes;
  }();
  PostingJournal read;
  ASSERT_EQ(read_journal(&read), JournalRead::kRead);
  EXPECT_EQ(read.count_before, 3);
  EXPECT_EQ(read.record_length, 72);
  EXPECT_EQ(read.records, journal.records);
  const std::string head = "VARNHOLT POSTING JOURNAL 1\n";
  const struct {
    const char* what;
    std::string bytes;
  } kDamaged[] = {
      {"empty", ""},
      {"another first line", "VARNHOLT POSTING JOURNAL 2\n" + whole.substr(head.size())},
      {"another table", head + "NAMES1 3 72 2\n" + whole.substr(whole.find('\n', head.size()) + 1)},
      {"one byte short", whole.substr(0, whole.size() - 1)},
      {"one byte more", whole + "x"},
      {"a record without its line end", whole.substr(0, whole.size() - 1) + "x"},
      {"a count that is no number", head + "CASHB1 x 72 2\n" + std::string(2 * 73, '\n')},
      {"a negative count", head + "CASHB1 -1 72 1\n" + std::string(72, 'a') + "\n"},
      {"no records", head + "CASHB1 3 72 0\n"},
      {"a length that is impossible", head + "CASHB1 3 1 1\n" + "a\n"},
  };
  for (const auto& c : kDamaged) {
    auto f = dbase::file_system().create(std::string(kJournalFile) + ".t");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->write_at(0, c.bytes.data(), c.bytes.size()), 0);
    f.reset();
    ASSERT_EQ(dbase::file_system().rename(std::string(kJournalFile) + ".t", kJournalFile), 0);
    EXPECT_EQ(read_journal(&read), JournalRead::kDamaged) << c.what;
  }
  ASSERT_EQ(remove_journal(), 0);
  EXPECT_EQ(read_journal(&read), JournalRead::kNone);
}

// A write that fails (a full disk) at the nth call, for every n until posting meets no
// failure: what the outcome calls posted is exactly what the cash book holds, always the first
// lines of the sheet, and the indexes agree with the table.
TEST_F(Posting, AFailedWriteAtAnyPointPostsTheFirstLinesAndSaysWhich) {
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 500);
    SCOPED_TRACE(testing::Message() << "failure at call " << n);
    FaultyFileSystem fs;
    PostingOutcome out;
    long injected;
    errors.clear();
    {
      ScopedFileSystem use(fs);
      open();
      fs.fail_nth(FaultyFileSystem::kMutations, n);
      out = post_sheet(four_line_sheet());
      injected = fs.faults_injected();
      fs.disarm();
      ledger::close_ledger();
    }
    open();
    const std::vector<std::string> posted = posted_records();
    EXPECT_EQ(posted, first_images(out.posted.size()));
    std::vector<int> all = out.posted;
    all.insert(all.end(), out.not_posted.begin(), out.not_posted.end());
    EXPECT_EQ(all, (std::vector<int>{1, 3, 4, kVatLineNumber}));
    EXPECT_EQ(check(), "ok");
    if (injected == 0) {
      EXPECT_FALSE(out.failed);
      EXPECT_EQ(posted.size(), 4u);
      EXPECT_TRUE(errors.empty());
      EXPECT_GT(n, 10) << "the loop never reached the appends";
      break;
    }
    EXPECT_FALSE(errors.empty()) << "a failure nobody was told of";
    if (out.failed) {
      EXPECT_FALSE(dbase::file_system().exists(kJournalFile)) << "a journal would post lines said not to be";
    }
    // Only the journal's removal can fail after every line is in: the next start then finds
    // the sheet whole and adds nothing.
    finish_interrupted_posting();
    EXPECT_EQ(posted_records(), posted);
    EXPECT_EQ(check(), "ok");
    EXPECT_FALSE(dbase::file_system().exists(kJournalFile));
    // Back to the three items for the next round.
    dbase::select_table(ledger::CASHB1);
    for (long r = 4; r <= dbase::record_count(); ++r) {
      ASSERT_EQ(dbase::go_record(r), 0);
      ASSERT_EQ(dbase::mark_deleted(), 0);
    }
    ASSERT_EQ(dbase::pack(), 0);
    ledger::close_ledger();
  }
}

// Nothing reaches the disk from the nth call on, as when the process is killed there: once the
// program has started again, the cash book holds the whole sheet or none of it, and its
// indexes agree with it.
TEST_F(Posting, ACrashAtAnyPointLeavesTheWholeSheetOrNoneOnceStartedAgain) {
  bool saw_part_posted = false;
  long drafts_left = 0;  // crashes that left the journal's draft for the next start to remove
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 500);
    SCOPED_TRACE(testing::Message() << "crash at call " << n);
    FaultyFileSystem fs;
    long injected;
    long count_at_crash;
    {
      ScopedFileSystem use(fs);
      open();
      fs.fail_from(FaultyFileSystem::kMutations, n);
      post_sheet(four_line_sheet());
      // A dead process writes nothing more, not even as its tables close.
      ledger::close_ledger();
      injected = fs.faults_injected();
    }
    drafts_left += dbase::file_system().exists(ledger::kPostingJournalDraft);
    open();
    count_at_crash = dbase::record_count();
    saw_part_posted = saw_part_posted || (count_at_crash > 3 && count_at_crash < 7);
    finish_interrupted_posting();  // the next start
    const std::vector<std::string> posted = posted_records();
    EXPECT_TRUE(posted.empty() || posted == images) << posted.size() << " of the sheet's 4 records";
    EXPECT_EQ(check(), "ok");
    // No work file either: a journal cut short while it was written is removed by the opening.
    const char* const* names = ledger::ledger_file_names();
    std::set<std::string> ledger_files(names, names + ledger::kLedgerFiles);
    ledger_files.insert(ledger::kAuditLogName);
    EXPECT_EQ(testing_support::folder_files(), ledger_files);
    if (injected == 0) {
      EXPECT_EQ(posted, images);
      std::printf("posting crashes: %ld points, %ld left the journal's draft, none after the next start\n", n - 1,
                  drafts_left);
      break;
    }
    dbase::select_table(ledger::CASHB1);
    for (long r = 4; r <= dbase::record_count(); ++r) {
      ASSERT_EQ(dbase::go_record(r), 0);
      ASSERT_EQ(dbase::mark_deleted(), 0);
    }
    ASSERT_EQ(dbase::pack(), 0);
    ledger::close_ledger();
  }
  EXPECT_TRUE(saw_part_posted) << "no crash fell between the sheet's records";
}

// A sheet whose records cannot be built whole posts nothing, and says why: the outcome has
// every filled line not posted, the cash book and its indexes are as they were, no journal is
// left. The two ways a record cannot be built are a cash book without one of its fields (said
// at start-up and again at the posting, by name) and a record buffer the table library cannot
// let go: a change pending in it whose write fails.
class PostingUnbuilt : public Posting {
 protected:
  void SetUp() override {
    Posting::SetUp();
    dbase::set_error_handler([this](int code, const std::vector<std::string>& extra) {
      errors.push_back(code);
      reported.push_back(extra);
    });
  }
  void expect_nothing_posted(const PostingOutcome& out, long count) {
    EXPECT_TRUE(out.failed);
    EXPECT_TRUE(out.posted.empty());
    EXPECT_EQ(out.not_posted, (std::vector<int>{1, 3, 4, kVatLineNumber}));
    EXPECT_EQ(out.first_record, 0);
    dbase::select_table(ledger::CASHB1);
    EXPECT_EQ(dbase::record_count(), count);
    EXPECT_FALSE(dbase::file_system().exists(kJournalFile));
  }
  std::vector<std::vector<std::string>> reported;
};

TEST_F(PostingUnbuilt, ACashBookWithoutOneOfItsFields) {
  ASSERT_NO_FATAL_FAILURE(browser::testing::ScratchLedger::make_cashbook_without("DETAILS"));
  open();
  EXPECT_EQ(errors, (std::vector<int>{dbase::kErrFieldName}));  // at start-up
  errors.clear();
  reported.clear();
  const PostingOutcome out = post_sheet(four_line_sheet());
  ASSERT_EQ(errors, (std::vector<int>{dbase::kErrFieldName}));
  EXPECT_EQ(reported[0], (std::vector<std::string>{"DETAILS"}));
  expect_nothing_posted(out, 0);
}

TEST_F(PostingUnbuilt, ARecordBufferWhosePendingChangeCannotBeWritten) {
  FaultyFileSystem fs;
  PostingOutcome out;
  {
    ScopedFileSystem use(fs);
    open();
    // Record 1 marked for deletion, with a change pending in the buffer: a buffer that is not
    // let go would give the sheet's first record its mark.
    ASSERT_EQ(dbase::go_record(1), 0);
    ASSERT_EQ(dbase::mark_deleted(), 0);
    ASSERT_EQ(dbase::write_field(ledger::NETRECD, 5.0), 0);
    fs.fail_nth(FaultyFileSystem::kWrite, 1);  // the pending change's first write, no other
    out = post_sheet(four_line_sheet());
    EXPECT_EQ(fs.faults_injected(), 1);
    fs.disarm();
    ledger::close_ledger();
  }
  EXPECT_FALSE(errors.empty()) << "a failure nobody was told of";
  open();
  expect_nothing_posted(out, 3);
  EXPECT_EQ(check(), "ok");
  ASSERT_EQ(dbase::go_record(1), 0);
  EXPECT_DOUBLE_EQ(dbase::field_number(ledger::NETRECD), 1.0);  // the change that failed is not there
}

}  // namespace
}  // namespace entry
