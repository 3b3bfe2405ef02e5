// The framework around the reports: the options as read, the destination failing, and what
// the name look-ups and the walks leave selected.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/reports/report_fixture.h"

namespace report_test {
namespace {

using namespace ledger;

const std::vector<Name> kNames = {{"Bank Account", 1, 0}, {"Sales", 0, 100}};

std::vector<Item> receipts(int count, int cash_book = 1) {
  std::vector<Item> items;
  for (int i = 0; i < count; ++i) items.push_back({"R" + std::to_string(i), cash_book, "20260101", "Receipt", 1});
  return items;
}

TEST(ReportOptions, ReadFromTheRecordThatTheSeekForOneFinds) {
  FixtureLedger ledger({}, {});
  reports::ReportOptions o;
  o.from_acc = 3;
  o.to_acc = 250;
  o.from_per = 2;
  o.to_per = 11;
  o.page = 54;
  o.pause = 1;
  o.reptype = 1;
  o.yourn = "A. N. Other    ";
  ledger.set_options(o);
  const reports::ReportOptions read = reports::read_report_options();
  EXPECT_EQ(read.from_acc, 3);
  EXPECT_EQ(read.to_acc, 250);
  EXPECT_EQ(read.from_per, 2);
  EXPECT_EQ(read.to_per, 11);
  EXPECT_EQ(read.page, 54);
  EXPECT_EQ(read.pause, 1);
  EXPECT_EQ(read.reptype, 1);
  EXPECT_EQ(read.yourn, "A. N. Other    ");

  // OPTION 2: the seek for 1 still lands on it (the first key not less than 1).
  dbase::select_table(OPTION1);
  ASSERT_EQ(dbase::go_record(1), 0);
  ASSERT_EQ(dbase::write_field_integer(OPTION, 2), 0);
  ASSERT_EQ(dbase::flush(), 0);
  EXPECT_EQ(reports::read_report_options().page, 54);
  // OPTION 0: the seek ends at end of file, and every setting reads as 0, the name blank.
  dbase::select_table(OPTION1);
  ASSERT_EQ(dbase::go_record(1), 0);
  ASSERT_EQ(dbase::write_field_integer(OPTION, 0), 0);
  ASSERT_EQ(dbase::flush(), 0);
  const reports::ReportOptions none = reports::read_report_options();
  EXPECT_EQ(none.page, 0);
  EXPECT_EQ(none.to_acc, 0);
  EXPECT_EQ(none.reptype, 0);
  EXPECT_EQ(none.yourn, std::string(15, ' '));
  EXPECT_TRUE(ledger.ok());
}

TEST(ReportOptions, TwoRecordsWithOptionOne_TheFirstInIndexOrderCounts) {
  FixtureLedger ledger({}, {});
  dbase::select_table(OPTION1);
  ASSERT_EQ(dbase::go_record(0), 0);
  ASSERT_EQ(dbase::write_field_integer(OPTION, 1), 0);
  ASSERT_EQ(dbase::write_field_integer(PAGE, 11), 0);
  ASSERT_EQ(dbase::append(), 0);
  ASSERT_EQ(dbase::flush(), 0);
  EXPECT_EQ(reports::read_report_options().page, 60);  // record 1, written by the fixture
}

TEST(ReportDestination, APrinterThatCannotBeOpenedEndsTheReportAtOnce) {
  FixtureLedger ledger(receipts(3), kNames);
  FakeTerminal terminal;
  terminal.fail_open = true;
  reports::Report rep(printer_options(), &terminal);
  reports::cashbook_report(rep);
  EXPECT_FALSE(rep.running());
  EXPECT_TRUE(rep.output_failed());
  EXPECT_EQ(terminal.bytes, "");
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"open 1-23x80 printer", "close"}));
}

// A write that fails stops the report at the next page check: the walk does not go on over
// the rest of the table, and the report says its output failed.
TEST(ReportDestination, AFailedWriteStopsTheReport) {
  FixtureLedger ledger(receipts(3000), kNames);
  FakeTerminal terminal;
  terminal.fail_after = 1000;
  reports::Report rep(printer_options(), &terminal);
  reports::cashbook_report(rep);
  EXPECT_FALSE(rep.running());
  EXPECT_TRUE(rep.output_failed());
  EXPECT_EQ(terminal.bytes.size(), 1000u);
  EXPECT_EQ(terminal.events, (std::vector<std::string>{"open 1-23x80 printer", "close"}));
  // It stopped at the first full buffer, about 64 KiB into the 230 KiB the report would be.
  dbase::select_table(CASHB1);
  EXPECT_LT(dbase::record_number(), 1000);
}

TEST(ReportDestination, AFailureAtTheCloseIsAFailureToo) {
  FixtureLedger ledger(receipts(2), kNames);
  FakeTerminal terminal;
  terminal.fail_close = true;
  reports::Report rep(printer_options(), &terminal);
  reports::cashbook_summary(rep);
  EXPECT_TRUE(rep.output_failed());
  EXPECT_NE(terminal.bytes, "");
}

TEST(ReportDestination, AReportThatSucceedsSaysSo) {
  FixtureLedger ledger(receipts(2), kNames);
  FakeTerminal terminal;
  reports::Report rep(printer_options(), &terminal);
  reports::outstanding_report(rep);
  EXPECT_FALSE(rep.running());
  EXPECT_FALSE(rep.output_failed());
  EXPECT_EQ(terminal.bytes.back(), '\f');
}

// The walk leaves CASHB1 ordered by the index it walked; the look-ups leave CASHB1 selected
// and NAMES1 on the index they used.
TEST(ReportSelection, WhatAReportLeavesSelected) {
  FixtureLedger ledger(receipts(2), kNames);
  FakeTerminal terminal;
  run_report(reports::cashbook_report, printer_options(), &terminal);
  EXPECT_EQ(dbase::selected_table(), CASHB1);
  EXPECT_EQ(dbase::selected_index(), CBA3);
  dbase::select_table(NAMES1);
  EXPECT_EQ(dbase::selected_index(), NAM2);
}

// The look-ups by themselves: found, not found, and the name of a nominal account, each at the
// stream's current column (or at column 1 of the next row), and CASHB1's order kept.
TEST(NameLookups, WriteAtTheCurrentColumnAndKeepTheCashBookOrder) {
  FixtureLedger ledger({{"A", 1, "20260101", "", 0, 0, 0, 0, 100}, {"B", 5, "20260101", "", 0, 0, 0, 0, 999}},
                       kNames);
  FakeTerminal terminal;
  reports::ReportOptions o = printer_options();
  reports::Report rep(o, &terminal);
  ASSERT_TRUE(rep.report_header({1, 23, 80}));
  dbase::select_table(CASHB1);
  dbase::select_index(CBA4);
  ASSERT_GE(dbase::go_top(), 0);  // A: cash book 1, nominal 100
  rep.out().write(rep.out().row() + 1, 1, "x");
  rep.write_cashbook_name();
  rep.write_nominal_name();
  rep.write_nominal_name_line();
  EXPECT_EQ(dbase::selected_table(), CASHB1);
  EXPECT_EQ(dbase::selected_index(), CBA4);
  EXPECT_EQ(dbase::field_integer(CB_NO), 1);
  ASSERT_GE(dbase::skip(1), 0);  // B: cash book 5, nominal 999, neither named
  rep.out().write(rep.out().row() + 1, 1, "y");
  rep.write_cashbook_name();
  rep.write_nominal_name();
  rep.write_nominal_name_line();
  EXPECT_EQ(rep.line_count, 4);
  rep.report_end();
  const std::string expected = crlf(header() +
                                    "\n x  1 Bank Account   100 Sales          "
                                    "\n 100 Sales          "
                                    "\n y Not found ????      Not found ????"
                                    "\n  Not found ???? ???\f");
  EXPECT_TRUE(same_bytes(expected, terminal.bytes));
}

}  // namespace
}  // namespace report_test

namespace report_test {
namespace {

// A group key read through KeyField is the field's number on every record, whether its text
// repeats, changes, or stands for the same number in another way ("01" and " 1").
TEST(KeyFieldTest, GivesTheFieldsNumberOnEveryRecord) {
  FixtureLedger ledger({{"A", 1}, {"B", 1}, {"C", 2}, {"D", 2}, {"E", 12}, {"F", 1}}, {});
  dbase::select_table(CASHB1);
  ASSERT_EQ(dbase::go_record(6), 0);
  std::memcpy(dbase::field_pointer(CB_NO), "01", 2);  // the same number in other text
  ASSERT_EQ(dbase::write_record(6), 0);
  dbase::select_index(-1);  // record order: the keys change and come back
  reports::CashbookRecord record;
  ASSERT_TRUE(record.resolve());
  reports::KeyField key(record, record.cb_no);
  std::vector<long> seen;
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) {
    seen.push_back(key.value());
    EXPECT_EQ(key.value(), dbase::field_integer(CB_NO));
  }
  EXPECT_EQ(seen, (std::vector<long>{1, 1, 2, 2, 12, 1}));
}

}  // namespace
}  // namespace report_test
