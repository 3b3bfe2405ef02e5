// The sheet's values: blanking, which lines are filled, and the sums.
#include "entry/analysis_sheet.h"

#include <cstring>
#include <string_view>

#include "dbase/numeric.h"

namespace entry {
namespace {

// The length leaves out the terminator, so callers pass sizeof minus 1: for the 16-byte details
// that writes 15 blanks and puts the zero byte at index 15. A length equal to the full size would
// write one byte past the array.
void blank_text(char* text, int length) {
  std::memset(text, ' ', length);
  text[length] = '\0';
}

void blank_line(SheetLine& line) {
  blank_text(line.details, sizeof line.details - 1);
  line.received = line.paid = 0;
  line.nominal = line.vat_code = 0;
}

}  // namespace

// The sheet is built and blanked on the first call, and every later call returns that same object,
// so its address stays fixed for the entry fields placed on it. Blanking is needed there because
// the struct's members have no initial values of their own.
AnalysisSheet& analysis_sheet() {
  static AnalysisSheet sheet = [] {
    AnalysisSheet s;
    blank_sheet(s);
    return s;
  }();
  return sheet;
}

void blank_sheet(AnalysisSheet& sheet) {
  blank_text(sheet.reference, sizeof sheet.reference - 1);
  blank_text(sheet.date, sizeof sheet.date - 1);
  sheet.cash_book = sheet.period = 0;
  for (SheetLine& line : sheet.lines) blank_line(line);
  blank_line(sheet.vat_line);
}

bool line_filled(const SheetLine& line) { return line.received + line.paid > 0; }

// Number 10 gives the VAT line and 1 to 9 give lines[0] to lines[8]. The number is not checked, so
// callers must keep it within 1 to kVatLineNumber.
const SheetLine& sheet_line(const AnalysisSheet& sheet, int number) {
  return number == kVatLineNumber ? sheet.vat_line : sheet.lines[number - 1];
}

SheetLine& sheet_line(AnalysisSheet& sheet, int number) {
  return number == kVatLineNumber ? sheet.vat_line : sheet.lines[number - 1];
}

bool sheet_date_valid(const AnalysisSheet& sheet) {
  const std::string_view date(sheet.date, 8);
  return date.find_first_not_of(' ') == std::string_view::npos || dbase::is_valid_date(date);
}

// The pieces are cut by position without checking the date: 20240315 gives 15/03/24, and a blank
// date gives blanks around the two slashes.
std::string sheet_date_text(const AnalysisSheet& sheet) {
  const std::string_view d(sheet.date, 8);
  return std::string(d.substr(6, 2)) + "/" + std::string(d.substr(4, 2)) + "/" + std::string(d.substr(2, 2));
}

SheetTotals add_up(const AnalysisSheet& sheet) {
  SheetTotals totals{0, 0, 0};
  for (int n = 1; n <= kVatLineNumber; ++n) {
    totals.received += sheet_line(sheet, n).received;
    totals.paid += sheet_line(sheet, n).paid;
  }
  totals.balance = totals.received - totals.paid;
  return totals;
}

}  // namespace entry
