// The multiple analysis sheet for the screen tests: where its fields stand, a sheet as the
// user types it, the keys that type it, and the CASHB1 records read straight from disk.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {

// Screen positions: the window's inner area starts at screen row 2, column 1.
inline constexpr int kSheetTitleCol = 25;  // " MULTIPLE CASHBOOK ANALYSIS " on row 1
inline constexpr int kSheetRefRow = 3, kSheetRefCol = 21;
inline constexpr int kSheetFirstLineRow = 7;  // line n on row 6 + n
inline constexpr int kSheetVatLineRow = 16;
inline constexpr int kSheetTotalsRow = 18;
// The columns of a line's details, received, paid, nominal number and VAT code.
inline constexpr int kDetailsCol = 2, kReceivedCol = 18, kPaidCol = 28, kNominalCol = 38, kVatCodeCol = 52;

// The journal of a sheet being posted, beside the cash book.
inline constexpr const char* kSheetJournal = "CASHB1.DBF.sheet";

inline constexpr const char* kVatCodeMessage =
    "0 for outside scope,1 for 17.5% purchases, 5 for 17.5% sales etc";

struct LineInput {
  std::string details = {};
  double received = 0;
  double paid = 0;
  int nominal = 0;
  int vat_code = 0;
};

struct SheetInput {
  std::string reference = {};
  int cash_book = 0;
  std::string date = {};  // as typed: DDMMYY, or empty
  int period = 0;
  std::vector<LineInput> lines = {};  // lines 1 .. (at most 9); the rest stay blank
  LineInput vat_line = {};            // its details are not typed
};

// The screen of a blank sheet: the cleared screen, the window with its texts and every field
// blank in 0x70 (row 24 blank).
ScreenModel blank_sheet_model();

// Presses 6 and Enter in the main menu and waits for the blank sheet to settle.
testing::AssertionResult open_sheet(Terminal& term);

// Types the sheet from its first field, leaving each field forward (typing a field full moves
// on by itself; otherwise Enter), through the VAT line's nominal number: the cursor is left
// on the last field, the VAT line's VAT code, which is not typed. Then waits for the screen to
// settle, unless told not to (the keys are then typed ahead).
testing::AssertionResult type_sheet(Terminal& term, const SheetInput& sheet, bool settle = true);

// Waits for a message box whose title is `title` and for the screen to settle.
testing::AssertionResult wait_box(Terminal& term, std::string_view title);
// Draws a message box with a title and lines onto the model, as the program centres it.
void put_titled_box(ScreenModel* model, std::string_view title, const std::vector<std::string_view>& lines);

inline constexpr std::string_view kAddUpTitle = "Modify entries & press ESC to finish";
inline constexpr std::string_view kPostTitle = "Do you want to post entries ?";
inline constexpr std::string_view kMoreTitle = "Do you want to post more entries ?";

// Answers both questions: `post` to the first, `more` to the second, and waits for what
// follows (the main menu after n or N to the second, else a blank sheet).
testing::AssertionResult answer(Terminal& term, std::string_view post, std::string_view more);

// A CASHB1 record's fields, as the text they hold on disk.
struct CashRecord {
  std::string ref, cash_book, date, period, details, vat_code, net_received, vat_received,
      net_paid, vat_paid, nominal, bank_rec;
  friend bool operator==(const CashRecord&, const CashRecord&) = default;
};
CashRecord cash_record(const std::string& raw);
void PrintTo(const CashRecord& r, std::ostream* out);

// Numbers as the table holds them: right-aligned in `width`, with `decimals`.
std::string stored(double value, int width = 8, int decimals = 2);

// The record a posted analysis line becomes, and the record of the VAT line.
CashRecord line_record(const SheetInput& sheet, const LineInput& line, const std::string& ccyymmdd);
CashRecord vat_line_record(const SheetInput& sheet, const std::string& ccyymmdd);

}  // namespace e2e
