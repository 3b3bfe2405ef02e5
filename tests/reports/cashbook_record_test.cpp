// The reports' reading of a CASHB1 record straight from its bytes (CashbookRecord) gives what
// the engine's own reading of each field gives, whatever the field holds: the forms the
// program writes, the other forms a number may take, and bytes that are no number at all.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "dbase/numeric.h"
#include "ledger/ledger.h"
#include "reports/cashbook_record.h"
#include "tests/reports/report_fixture.h"

namespace report_test {
namespace {

using namespace ledger;
using reports::CashbookRecord;
using reports::FieldPlace;
using reports::Hundredths;

// The engine's number of the text in hundredths, by its rounding rule.
Hundredths engine_hundredths(std::string_view text) {
  std::int64_t units = 0;
  EXPECT_TRUE(dbase::round_to_units(dbase::parse_number(text), 2, units)) << text;
  return units;
}

TEST(CommonHundredths, AreTheEnginesNumberOfTheTextInHundredths) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    bool common;
    Hundredths units;  // when common
  } kCases[] = {
      {"  117.50", true, 11750},  {"   -5.25", true, -525},    {"-  1.50 ", true, -150},  {"+2      ", true, 200},
      {"  12    ", true, 1200},   {"   1.5  ", true, 150},     {"     .5 ", true, 50},    {"   -.05 ", true, -5},
      {"1.5abc", true, 150},      {"12.", true, 1200},         {"", true, 0},            {"        ", true, 0},
      {"-", true, 0},             {".", true, 0},              {"-0.00", true, 0},       {"\0\0 3.25"s, true, 325},
      {"abc", true, 0},           {"99999.99", true, 9999999}, {"-99999.99", true, -9999999},
      {"12345678901234.56", true, 1234567890123456},          {"0000000000000012", true, 1200},
      // Not common: the engine reads them.
      {"  1.005 ", false, 0},     {"1.000", false, 0},         {"12345678901234567", false, 0},
      {"00000000000000012", false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("|" + c.text + "|");
    Hundredths units = -1;
    ASSERT_EQ(reports::common_hundredths(c.text, units), c.common);
    if (!c.common) continue;
    EXPECT_EQ(units, c.units);
    EXPECT_EQ(units, engine_hundredths(c.text));
  }
}

// The form the program writes, read without a branch on the digits: every amount that
// dbase::format_number writes in the ledger's widths is taken, with the engine's hundredths,
// and any other bytes are left to the general reading.
TEST(WrittenHundredths, TakeTheProgramsOwnFormAndNothingElse) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    bool written;
  } kCases[] = {
      {"  117.50", true},  {"   -5.25", true},  {"    0.00", true},  {"   -0.00", true}, {"99999.99", true},
      {"-9999.99", true},  {"0.05", true},      {"12345678901234.56", true},
      {"  1.5   ", false}, {"-  1.50", false},  {"  --1.50", false}, {"  1-1.50", false}, {"     .50", false},
      {"   12.3x", false}, {"  1 2.50", false}, {"\0\0 3.25"s, false}, {"  +3.25", false}, {"        ", false},
      {"  12,50 ", false}, {"   -.50", false},  {"1.50", true},      {".50", false},      {"123456789012345.67", false},
      // Eight bytes, the ledger's width, are looked at at once.
      {"12345.67", true},  {"-1234.56", true},  {"       1", false}, {"- 123.45", false}, {"--123.45", false},
      {"12 34.50", false}, {"\x80" "1234.50", false}, {"    -.50", false}, {"1234.5 0", false}, {"12345:67", false},
      {"  123.4-", false}, {" -12-.45", false}, {"-12345.6", false}, {"00000.00", true}, {"-0000.01", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("|" + c.text + "|");
    Hundredths units = -1;
    ASSERT_EQ(reports::written_hundredths(c.text.data(), static_cast<int>(c.text.size()), units), c.written);
    if (c.written) {
      EXPECT_EQ(units, engine_hundredths(c.text));
    }
  }
  std::mt19937 rng(20261226);
  std::uniform_int_distribution<std::int64_t> pick(-999999, 9999999);
  for (int i = 0; i < 100000; ++i) {
    const double value = static_cast<double>(pick(rng)) / 100;
    for (const int width : {5, 8, 10}) {
      const std::string text = dbase::format_number(value, width, 2);
      if (text.find('*') != std::string::npos) continue;
      Hundredths units = -1;
      ASSERT_TRUE(reports::written_hundredths(text.data(), width, units)) << "|" << text << "|";
      ASSERT_EQ(units, engine_hundredths(text)) << "|" << text << "|";
    }
  }
}

// Stored texts written into the fields of one record as they stand (not as the program would
// write them), each record read through CashbookRecord and through the engine.
struct Stored {
  const dbase::FieldHandle* field;
  std::string bytes;  // padded with blanks to the field's width
};

TEST(CashbookRecordTest, ReadsEveryFieldAsTheEngineReadsIt) {
  using namespace std::string_literals;
  const std::vector<std::vector<Stored>> kRecords = {
      {},  // as the program writes an item
      {{&NETRECD, "-  1.50"}, {&VATRECD, "  1.005"}, {&NETPAID, "\0\0\0\0\0\0\0\0"s}, {&VATPAID, "1e5"}},
      {{&NETRECD, " 12.3456"}, {&VATRECD, "abc"}, {&NETPAID, "  -0.00"}, {&VATPAID, "+7"}},
      {{&CB_NO, "-1"}, {&NL_NO, "1.9"}, {&PERIOD, "1."}, {&BANK_REC, ".9"}, {&VAT_CODE, "x"}},
      {{&CB_NO, "01"}, {&NL_NO, "\0 7"s}, {&PERIOD, " -"}, {&BANK_REC, "-0"}},
      {{&DETAILS, "Tim\0ber"s}, {&CASHREF2, "\0"s}, {&DATE, "2026\0\0\0\0"s}},
      {{&DETAILS, "Line\rBreak\f"}, {&DATE, "        "}, {&NETRECD, "99999.99"}, {&NETPAID, "-9999.99"}},
      {{&DETAILS, "Timber su\0pplies"s}, {&CASHREF2, "AB\0\0CD"s}, {&CB_NO, "\0\0"s}},
      {{&DETAILS, "Tab\tand\x01and\x7f"}, {&CASHREF2, "\xe9\xe8"}},
  };
  std::vector<Item> items(kRecords.size(), Item{"R", 3, "20260115", "Sale", 117.5, 20.56, 0.01, 0, 250, 1, 4, 2});
  FixtureLedger ledger(items, {});
  ASSERT_TRUE(ledger.ok());
  dbase::select_table(CASHB1);
  for (std::size_t r = 0; r < kRecords.size(); ++r) {
    ASSERT_EQ(dbase::go_record(static_cast<long>(r) + 1), 0);
    for (const Stored& s : kRecords[r]) {
      std::string bytes = s.bytes;
      bytes.resize(static_cast<std::size_t>(dbase::field_width(*s.field)), ' ');
      std::memcpy(dbase::field_pointer(*s.field), bytes.data(), bytes.size());
    }
    ASSERT_EQ(dbase::write_record(static_cast<long>(r) + 1), 0);
  }
  CashbookRecord record;
  ASSERT_TRUE(record.resolve());
  const dbase::FieldHandle* handles[] = {&CASHREF2, &CB_NO, &DATE, &PERIOD, &DETAILS, &VAT_CODE,
                                         &NETRECD, &VATRECD, &NETPAID, &VATPAID, &NL_NO, &BANK_REC};
  dbase::select_index(-1);
  long seen = 0;
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1), ++seen) {
    SCOPED_TRACE("record " + std::to_string(dbase::record_number()));
    for (const dbase::FieldHandle* h : handles) {
      const FieldPlace place = record.place_of(*h);
      const std::string engine_text = dbase::field_text(*h);
      SCOPED_TRACE("field " + std::to_string(h->field) + " |" + engine_text + "|");
      EXPECT_EQ(record.text(place), engine_text);
      EXPECT_EQ(record.stored(place).size(), static_cast<std::size_t>(dbase::field_width(*h)));
      EXPECT_EQ(record.integer(place), dbase::field_integer(*h));
      std::int64_t units = 0;
      ASSERT_TRUE(dbase::round_to_units(dbase::field_number(*h), 2, units));
      EXPECT_EQ(record.hundredths(place), units);
    }
    const reports::Amounts a = record.amounts();
    EXPECT_EQ(a.net_received, record.hundredths(record.netrecd));
    EXPECT_EQ(a.vat_paid, record.hundredths(record.vatpaid));
  }
  EXPECT_EQ(seen, static_cast<long>(kRecords.size()));
  // A field the table lacks reads blank, as the engine reads an invalid handle.
  EXPECT_EQ(record.text(FieldPlace{}), "");
  EXPECT_EQ(record.integer(FieldPlace{}), 0);
  EXPECT_EQ(record.hundredths(FieldPlace{}), 0);
  EXPECT_EQ(record.place_of(dbase::FieldHandle{}).width, 0);
}

// Before the cash book is open nothing is resolved and every read is blank.
TEST(CashbookRecordTest, ReadsNothingWithoutTheCashBook) {
  CashbookRecord record;
  EXPECT_FALSE(record.resolve());
  EXPECT_FALSE(record.resolved());
  EXPECT_EQ(record.text(record.details), "");
  EXPECT_EQ(record.integer(record.cb_no), 0);
  EXPECT_EQ(record.amounts().net_received, 0);
}

}  // namespace
}  // namespace report_test
