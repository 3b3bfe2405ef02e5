// A cash-book ledger for the screen tests of the cash-book screens: the options with VAT1 and
// VAT5 at 17.50, a few names (one number naming a cash book in one record and a nominal
// account in another), three items, and the places of the fields of CASHB1 in a record on
// disk and on the entry forms.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {

// The names: "Bank Account" is cash book 1 (and nominal 901), "Petty Cash" cash book 5,
// "Office Costs" nominal account 5, "Sales" nominal 200; "Nominal Three" carries 3 as its
// nominal number only (and 96 as its cash book).
struct NameRow {
  const char* name;
  int cash_book;
  int nominal;
};
inline const std::vector<NameRow> kCashbookNames = {
    {"Bank Account", 1, 901}, {"Petty Cash", 5, 905}, {"Office Costs", 97, 5},
    {"Sales", 98, 200},       {"Nominal Three", 96, 3},
};

// The items, appended in this order (record numbers 1 to 4):
//   1 CHQ001 book 1, 05/01/26, paid 50.00 + 8.75 VAT at code 1, nominal 5
//   2 DEP001 book 1, 10/01/26, received 100.00 + 17.50 VAT at code 5, nominal 200
//   3 CHQ002 book 3, 20/01/26, paid 10.00 at code 0, nominal 777 (neither has a name)
//   4 CHQ003 book 1, 25/01/26, paid 40.00 + 5.00 VAT typed by hand at code 1 (17.50 per
//     cent would be 7.00), nominal 5
// In CBA2 (reference) order: CHQ001, CHQ002, CHQ003, DEP001; in CBA3 (cash book) the three
// of book 1 come before CHQ002.
extern const std::vector<CashItem> kCashbookItems;

// Writes the ledger into dir: varnholt-setup's options record with VAT1 and VAT5 set to
// 17.50, the names and, unless `with_items` is false, the items.
testing::AssertionResult make_cashbook_ledger(const std::string& dir, bool with_items = true);

// The fields of a CASHB1 record on disk: byte offset (after the deletion flag) and width.
struct DiskField {
  int offset;
  int width;
};
inline constexpr DiskField kRef{1, 6}, kBook{7, 2}, kDate{9, 8}, kPeriod{17, 2}, kDetails{19, 15},
    kVatCode{34, 1}, kNetRecd{35, 8}, kVatRecd{43, 8}, kNetPaid{51, 8}, kVatPaid{59, 8},
    kNominal{67, 3}, kBankRec{70, 2};
std::string field_of(const std::string& record, DiskField field);

// CASHB1.DBF as it stands on disk, and whether its four indexes agree with it ("ok").
DbfImage cashbook_on_disk(const std::string& dir);
std::string cashbook_indexes_agree(const std::string& dir);
// Whether every index of CASHB1 on disk holds record `record` ("ok" or what is missing).
std::string every_index_holds(const std::string& dir, long record);

// Screen places of the entry forms (window rows 1-23, columns 0-79: inner row r, column c
// is screen row r + 2, column c + 1).
inline constexpr int kFormTop = 1;
constexpr int screen_row(int inner_row) { return inner_row + kFormTop + 1; }
constexpr int screen_col(int inner_col) { return inner_col + 1; }
// The name slots: inner rows 3 and 12, column 50, 20 wide.
inline constexpr int kSlotWidth = 20;
inline constexpr const char* kNotFound = " Not found ????     ";
std::string slot_text(const Terminal& term, int inner_row);
// A name as its slot shows it: padded to 20.
std::string slot_of(const std::string& name);

// Text at an inner row and column of a form.
struct FormCell {
  int row;
  int col;
  std::string text;
};
// An entry form as it stands at rest: the menu bar (with the toggle item "Browse" when the
// screen has a browse screen), the frame with its title and date-and-time line, the labels
// and slots in 0x1E and the fields in 0x07 (the deletion mark " " is blank in 0x1E).
ScreenModel form_model(std::string_view title, bool with_browse, const std::vector<FormCell>& labels,
                       const std::vector<FormCell>& fields, const std::vector<FormCell>& slots);

}  // namespace e2e
