// Fields placed on the fields of a table's record buffer: their types and sizes by the
// field's definition, and edits made in place that only a write keeps.
#include <gtest/gtest.h>

#include <string>

#include "browser/entry_fields.h"
#include "browser/field_model.h"
#include "browser/field_text.h"
#include "key_script.h"
#include "platform/window.h"
#include "scratch_ledger.h"

namespace browser::testing {
namespace {

using namespace platform;
using detail::FieldType;

class TableFields : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ledger_.created);
    ScratchLedger::add_item("CHQ001", "19260315", 117.5);
    window_ = window_define(1, 0, 23, 79);
  }
  // Closing the window drops the fields that point into the record buffer; ledger_ closes the
  // tables only later, when the fixture is destroyed.
  void TearDown() override { window_close(window_); }
  std::vector<detail::EntryField>& fields() { return detail::fields_of(window_, false)->fields; }

  ScratchLedger ledger_;
  // TearDown also runs when SetUp stops at its first assertion, and then passes this -1 to
  // window_close.
  int window_ = -1;
};

// field_on returns the new field's index, counted from 0 in the order of placing. The call with an
// empty handle returns an error and adds nothing, so index 4 is already past the end for
// field_place.
TEST_F(TableFields, EachTypeTakesItsSizeFromTheDefinition) {
  dbase::select_table(ledger::CASHB1);
  EXPECT_EQ(field_on(2, 20, ledger::CASHREF2), 0);
  EXPECT_EQ(field_on(3, 20, ledger::DATE), 1);
  EXPECT_EQ(field_on(4, 20, ledger::NETRECD), 2);
  EXPECT_EQ(field_on(5, 20, ledger::VAT_CODE), 3);
  EXPECT_EQ(field_on(6, 20, dbase::FieldHandle{}), kErrNoField);
  const auto& f = fields();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].type, FieldType::kText);
  EXPECT_EQ(f[0].length, 6);
  EXPECT_EQ(f[1].type, FieldType::kDate);
  EXPECT_EQ(f[1].picture, "DD/MM/YY");
  EXPECT_EQ(f[1].width, 8);
  EXPECT_EQ(f[2].type, FieldType::kNumber);
  EXPECT_EQ(f[2].length, 8);
  EXPECT_EQ(f[2].decimals, 2);
  EXPECT_EQ(f[3].length, 1);
  FieldPlace place;
  ASSERT_TRUE(field_place(window_, 1, &place));
  EXPECT_EQ(place.row, 3);
  EXPECT_EQ(place.col, 20);
  EXPECT_EQ(place.colour, kFieldColourDefault);
  EXPECT_FALSE(field_place(window_, 4, &place));
}

// The fields lie on the record buffer itself, so field_text sees an edit at once, while the file
// changes only through write_record. Typing overtypes from position 0: DEP over CHQ001 leaves
// DEP001.
TEST_F(TableFields, TheRecordShowsAndEditsInPlaceUntilTheRecordIsReadAgain) {
  dbase::select_table(ledger::CASHB1);
  ASSERT_EQ(dbase::go_record(1), 0);
  field_on(2, 20, ledger::CASHREF2);
  field_on(3, 20, ledger::DATE);
  field_on(4, 20, ledger::NETRECD);
  EXPECT_EQ(detail::shown_text(fields()[0]), "CHQ001");
  EXPECT_EQ(detail::shown_text(fields()[1]), "15/03/26");
  EXPECT_EQ(detail::shown_text(fields()[2]), "  117.50");

  bool insert = false;
  const ReadOutcome out =
      run_read(&fields(), key_list({"DEP", kKeyEnter, kKeyEnter, "9.", kKeyEnter}), &insert, 2026);
  EXPECT_EQ(out.result, kKeyEnter);
  EXPECT_STREQ(dbase::field_text(ledger::CASHREF2), "DEP001");
  EXPECT_STREQ(dbase::field_text(ledger::DATE), "19260315") << "passed through: century kept";
  EXPECT_STREQ(dbase::field_text(ledger::NETRECD), "    9.00");

  ASSERT_EQ(dbase::go_record(1), 0);  // the edits were not marked: reading the record again drops them
  EXPECT_STREQ(dbase::field_text(ledger::CASHREF2), "CHQ001");
  EXPECT_STREQ(dbase::field_text(ledger::NETRECD), "  117.50");

  // Six digits fill the DD/MM/YY picture, whose slashes take no key, so the read moves on to the
  // number without an Enter. 24/12/26 becomes 19261224: the 19 comes from the stored date, though
  // the read is given 2026.
  run_read(&fields(), key_list({"DEP", kKeyEnter, "241226", "9.", kKeyEnter}), &insert, 2026);
  ASSERT_EQ(dbase::write_record(1), 0);
  ASSERT_EQ(dbase::flush(), 0);
  // Reading the record back refills the buffer, so the checks below see what was stored, not what
  // was typed.
  ASSERT_EQ(dbase::go_record(1), 0);
  EXPECT_STREQ(dbase::field_text(ledger::CASHREF2), "DEP001");
  EXPECT_STREQ(dbase::field_text(ledger::DATE), "19261224") << "year digits as shown: century kept";
  EXPECT_DOUBLE_EQ(dbase::field_number(ledger::NETRECD), 9);
  EXPECT_TRUE(ledger_.errors.empty());
}

// field_width acts on the field placed last. A number keeps its defined length of 8 and takes only
// the shown width, 6. A text field can be cut to 3 but not stretched from 6 to 40; a width of 0
// makes it as wide as its length.
TEST_F(TableFields, ANumberFieldsLengthStaysItsOwnAndATextFieldNeverGrows) {
  dbase::select_table(ledger::CASHB1);
  field_on(4, 20, ledger::NETRECD);
  field_width(12, 6);
  EXPECT_EQ(fields()[0].length, 8);
  EXPECT_EQ(fields()[0].width, 6);
  field_on(2, 20, ledger::CASHREF2);
  field_width(40, 0);
  EXPECT_EQ(fields()[1].length, 6);
  field_width(3, 0);
  EXPECT_EQ(fields()[1].length, 3);
  EXPECT_EQ(fields()[1].width, 3);
}

TEST_F(TableFields, VariableSizesDefaultsAndWidths) {
  double d = 0;
  std::int16_t i = 0;
  std::int32_t l = 0;
  char date[9] = "        ";
  field_on_double(0, 0, &d);
  field_on_short(0, 10, &i);
  field_on_long(0, 20, &l);
  field_on_date(0, 30, date);
  field_on_double(0, 40, &d);
  // Three characters cannot hold a digit, the point and two decimals, so the decimals drop from 2
  // to 0.
  field_width(3, 0);  // no room for decimals
  field_on_double(0, 50, &d);
  field_width(10, 10);
  field_decimals(4);
  const auto& f = fields();
  EXPECT_EQ(f[0].length, 8);
  EXPECT_EQ(f[0].decimals, 2);
  EXPECT_EQ(f[1].length, 4);
  EXPECT_EQ(f[2].length, 8);
  EXPECT_EQ(f[3].length, 8);
  EXPECT_EQ(f[4].decimals, 0);
  EXPECT_EQ(f[5].decimals, 4);
  EXPECT_EQ(detail::shown_text(f[5]), "    0.0000");
}

TEST_F(TableFields, FieldsGoWithTheirWindowAndSurviveOnlyWhenAsked) {
  char text[4] = "abc";
  field_on_text(0, 0, text, 3);
  EXPECT_EQ(field_count(window_), 1);
  EXPECT_EQ(release_fields(window_), 0);
  EXPECT_EQ(field_count(window_), 0);
  field_on_text(0, 0, text, 3);
  window_close(window_);
  EXPECT_EQ(field_count(window_), 0);
  // window_ must name an open window again, for the calls below and for TearDown.
  window_ = window_define(1, 0, 23, 79);
  EXPECT_EQ(field_count(window_), 0) << "a new window starts without fields";
  // The two lengths tried lie just outside the range 1 to kMaxFieldLength.
  EXPECT_EQ(field_on_text(0, 0, text, 0), kErrBadSize);
  EXPECT_EQ(field_on_text(0, 0, text, kMaxFieldLength + 1), kErrBadSize);
}

}  // namespace
}  // namespace browser::testing
