// The multiple analysis sheet of main-menu entry 6: up to nine cash-book items that share one
// reference, cash book, date and period, each with its own details, amounts, nominal account
// and VAT code, typed together with a line for their VAT, added up on request and posted as
// one CASHB1 record per filled line (sheet_posting.h).
//
// The sheet is one process-wide value (analysis_sheet()); every sheet starts from
// blank_sheet(). The screen places its entry fields on the sheet's members, so the sheet must
// not move while its window has fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace entry {

inline constexpr int kSheetLines = 9;
// Lines are numbered 1 to 9 as the user sees them; the VAT line comes after them.
inline constexpr int kVatLineNumber = kSheetLines + 1;

// One analysis line, or the VAT line (whose details are not typed).
struct SheetLine {
  char details[16];  // 15 characters, blank-padded, then a zero byte
  double received;
  double paid;
  std::int16_t nominal;
  std::int16_t vat_code;
};

struct AnalysisSheet {
  char reference[7];  // 6 characters, blank-padded, then a zero byte
  std::int32_t cash_book;
  char date[9];  // CCYYMMDD, or 8 blanks; then a zero byte
  std::int32_t period;
  std::array<SheetLine, kSheetLines> lines;
  SheetLine vat_line;
};

AnalysisSheet& analysis_sheet();

// Every text blank, every number 0.
void blank_sheet(AnalysisSheet& sheet);

// A line is posted only when its received amount plus its paid amount is above 0 (so a
// negative receipt alone is not).
bool line_filled(const SheetLine& line);

// Line `number` (1 to kVatLineNumber) of the sheet.
const SheetLine& sheet_line(const AnalysisSheet& sheet, int number);
SheetLine& sheet_line(AnalysisSheet& sheet, int number);

// The sheet's date is blank or a real day. A reading ended with Esc or Ctrl+Q leaves a date
// field without checking it, so the date can hold one that is not (31 February, month 0).
bool sheet_date_valid(const AnalysisSheet& sheet);
// The date as the sheet shows it, DD/MM/YY.
std::string sheet_date_text(const AnalysisSheet& sheet);

// The sums of the nine lines and the VAT line, and received minus paid.
struct SheetTotals {
  double received;
  double paid;
  double balance;
};
SheetTotals add_up(const AnalysisSheet& sheet);

// Draws the sheet's window (rows 1-23, columns 0-78, no clock line) with its texts and places
// its entry fields on `sheet` in cursor order, set to survive reads. Returns the window, or a
// negative status when it cannot be defined.
int paint_analysis_sheet(AnalysisSheet& sheet);

// Writes the totals on the sheet's "Totals " row, each 8 wide with 2 decimals (asterisks when
// a value does not fit), into the current window.
void show_totals(const SheetTotals& totals);

}  // namespace entry
