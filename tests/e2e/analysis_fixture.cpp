/*
 * Drives the multiple cashbook analysis sheet in a terminal and builds what the tests expect to
 * see afterwards. A test calls open_sheet from the main menu, then type_sheet, then answer for the
 * two questions that follow. The steps return an AssertionResult and stop at the first failure, so
 * its message reaches the test. The model functions draw the expected screens, while line_record
 * and vat_line_record build the expected records, to be compared with those cash_record cuts from
 * raw bytes.
 */
#include "tests/e2e/analysis_fixture.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "tests/e2e/record_screens.h"

namespace e2e {
namespace {

struct Text {
  int row, col;
  const char* text;
};

// The sheet's texts at screen positions (window row + 2, window column + 1).
constexpr Text kSheetTexts[] = {
    {3, 2, "Reference           "},
    {3, 31, "Cashbook Number"},
    {4, 2, "Date"},
    {4, 21, "Accounting Period"},
    {5, 2, "Details         Received    Paid    Nominal No  VATCode"},
    {6, 2, "--------------- --------  --------  ---           -"},
    {16, 2, "VAT Recd/paid"},
    {17, 2, "--------------- --------  --------  "},
    {18, 2, "Totals "},
    {19, 2, "--------------- --------  --------  "},
    {20, 2, "Ctrl Home Move to first Entry area . Ctrl End Move to last entry area"},
    {21, 2, "Press ESC to finish & Addup Columns.You can then modify entries"},
    {22, 2, "before posting transactions or not!"},
};

// Text typed into a field `width` long, then Enter unless the text filled it.
testing::AssertionResult fill(Terminal& term, const std::string& text, int width) {
  // An empty text types nothing and just presses Enter, leaving the field as it was.
  if (!text.empty()) {
    testing::AssertionResult typed = term.type(text);
    if (!typed) return typed;
  }
  // A full field ends by itself, so a further Enter would land in the next one. In a field of 6,
  // AB123 needs Enter and AB1234 does not.
  if (static_cast<int>(text.size()) >= width) return testing::AssertionSuccess();
  return term.press("Enter");
}

// Leading zeros make the number fill its field, so fill sends no Enter: 7 in a field of 2 becomes
// 07. A value wider than the field is not cut.
std::string digits(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

// An amount typed with its point fills the field, however short: its two decimals end it.
std::string amount(double value) {
  if (value == 0) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", value);
  return buf;
}

testing::AssertionResult type_amounts(Terminal& term, const LineInput& line, bool with_vat_code) {
  for (double value : {line.received, line.paid}) {
    const std::string text = amount(value);
    // Passing the text's own length as the width tells fill to leave out Enter: 12.5 is typed as
    // 12.50 and its second decimal ends the field. An empty amount is given 8 instead, since a
    // width of 0 would look full and Enter would never be pressed.
    testing::AssertionResult done = fill(term, text, text.empty() ? 8 : static_cast<int>(text.size()));
    if (!done) return done;
  }
  testing::AssertionResult done = fill(term, digits(line.nominal, 3), 3);
  if (done && with_vat_code) done = fill(term, digits(line.vat_code, 1), 1);
  return done;
}

std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace

ScreenModel blank_sheet_model() {
  ScreenModel m;
  put_frame(&m, 1, 0, 23, 78, " MULTIPLE CASHBOOK ANALYSIS ");
  for (const Text& t : kSheetTexts) m.put(t.row, t.col, t.text, 0x1E);
  m.put(3, 21, "      ", 0x70);
  m.put(3, 51, " 0", 0x70);
  m.put(4, 11, "  /  /  ", 0x70);
  m.put(4, 41, " 0", 0x70);
  for (int row = kSheetFirstLineRow; row <= kSheetVatLineRow; ++row) {
    // The VAT line has a fixed label from kSheetTexts where the other lines have a details field.
    if (row != kSheetVatLineRow) m.put(row, kDetailsCol, std::string(15, ' '), 0x70);
    m.put(row, kReceivedCol, "    0.00", 0x70);
    m.put(row, kPaidCol, "    0.00", 0x70);
    m.put(row, kNominalCol, "  0", 0x70);
    m.put(row, kVatCodeCol, "0", 0x70);
  }
  return m;
}

testing::AssertionResult open_sheet(Terminal& term) {
  testing::AssertionResult pressed = term.press_keys({"6", "Enter"});
  if (!pressed) return pressed;
  // Wait for the title first, because the menu may still be standing there unchanged and would
  // pass as a stable screen.
  testing::AssertionResult shown = term.wait_text_at(1, kSheetTitleCol, " MULTIPLE CASHBOOK ANALYSIS ");
  if (!shown) return shown;
  return term.wait_stable();
}

// Fields are typed in the order the sheet visits them. Without settle it returns right after the
// last key, and the caller must do its own waiting.
testing::AssertionResult type_sheet(Terminal& term, const SheetInput& sheet, bool settle) {
  for (const auto& [text, width] : std::vector<std::pair<std::string, int>>{
           {sheet.reference, 6}, {digits(sheet.cash_book, 2), 2}, {sheet.date, 6}, {digits(sheet.period, 2), 2}}) {
    testing::AssertionResult done = fill(term, text, width);
    if (!done) return done;
  }
  // The sheet has nine lines before the VAT line, and the cursor must pass through them all. With
  // two lines given, the other seven are entered as default ones; lines after the ninth are not
  // typed.
  for (std::size_t n = 0; n < 9; ++n) {
    const LineInput line = n < sheet.lines.size() ? sheet.lines[n] : LineInput{};
    testing::AssertionResult done = fill(term, line.details, 15);
    if (done) done = type_amounts(term, line, true);
    if (!done) return done;
  }
  testing::AssertionResult done = type_amounts(term, sheet.vat_line, false);
  if (!done || !settle) return done;
  return term.wait_stable();
}

testing::AssertionResult wait_box(Terminal& term, std::string_view title) {
  testing::AssertionResult shown = term.wait_text(std::string("══") + std::string(title) + "══");
  if (!shown) return shown;
  return term.wait_stable();
}

void put_titled_box(ScreenModel* model, std::string_view title, const std::vector<std::string_view>& lines) {
  // Three lines, the longest 20 wide, give n = 4 and w = 20: the frame runs from top to top + 6
  // and from left to left + 25, with the text in rows top + 2 to top + 4. Widths count bytes, so
  // the texts must be plain ASCII.
  const int n = static_cast<int>(lines.size()) + 1;
  int w = static_cast<int>(title.size());
  for (std::string_view line : lines) w = std::max(w, static_cast<int>(line.size()));
  const int top = (kRows - n - 3) / 2, left = (kCols - w - 5) / 2;
  put_frame(model, top, left, top + n + 2, left + w + 5, title, 0x0F);
  for (int i = 0; i < n - 1; ++i) model->put(top + 2 + i, left + 3, lines[i], 0x1E);
}

testing::AssertionResult answer(Terminal& term, std::string_view post, std::string_view more) {
  testing::AssertionResult done = wait_box(term, kPostTitle);
  if (done) done = term.press(post);
  if (done) done = wait_box(term, kMoreTitle);
  if (done) done = term.press(more);
  if (!done) return done;
  if (more == "n" || more == "N") return wait_main_menu(term);
  // Both conditions are needed: the box may go before the old reference is cleared, and a blank
  // reference alone does not show that the box has gone.
  done = term.wait_until([&] { return term.text(3, 21, 6) == "      " && !term.find(kMoreTitle); },
                         "a blank sheet");
  if (!done) return done;
  return term.wait_stable();
}

// Offsets start at 1 because byte 0 is the deletion mark, and the last field ends at byte 71.
// Values stay as padded text, so a comparison also catches wrong alignment.
CashRecord cash_record(const std::string& raw) {
  CashRecord r;
  r.ref = record_field(raw, 1, 6);
  r.cash_book = record_field(raw, 7, 2);
  r.date = record_field(raw, 9, 8);
  r.period = record_field(raw, 17, 2);
  r.details = record_field(raw, 19, 15);
  r.vat_code = record_field(raw, 34, 1);
  r.net_received = record_field(raw, 35, 8);
  r.vat_received = record_field(raw, 43, 8);
  r.net_paid = record_field(raw, 51, 8);
  r.vat_paid = record_field(raw, 59, 8);
  r.nominal = record_field(raw, 67, 3);
  r.bank_rec = record_field(raw, 70, 2);
  return r;
}

// GoogleTest calls this when a comparison fails; the bars make padding blanks visible.
void PrintTo(const CashRecord& r, std::ostream* out) {
  *out << "[" << r.ref << "|" << r.cash_book << "|" << r.date << "|" << r.period << "|" << r.details << "|"
       << r.vat_code << "|" << r.net_received << "|" << r.vat_received << "|" << r.net_paid << "|"
       << r.vat_paid << "|" << r.nominal << "|" << r.bank_rec << "]";
}

// Right-aligns the number as a numeric field holds it: 7 with width 2 and no decimals gives a
// blank and 7.
std::string stored(double value, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, value);
  return buf;
}

// The values must follow the order of CashRecord's members. An ordinary line's amounts go in the
// net columns, with the VAT columns at zero.
CashRecord line_record(const SheetInput& sheet, const LineInput& line, const std::string& ccyymmdd) {
  return {padded(sheet.reference, 6), stored(sheet.cash_book, 2, 0), ccyymmdd, stored(sheet.period, 2, 0),
          padded(line.details, 15), stored(line.vat_code, 1, 0), stored(line.received), stored(0),
          stored(line.paid), stored(0), stored(line.nominal, 3, 0), stored(0, 2, 0)};
}

// Here the amounts go in the VAT columns and the net ones are zero. The stored label has a capital
// P in Paid, unlike the one on the screen.
CashRecord vat_line_record(const SheetInput& sheet, const std::string& ccyymmdd) {
  const LineInput& v = sheet.vat_line;
  return {padded(sheet.reference, 6), stored(sheet.cash_book, 2, 0), ccyymmdd, stored(sheet.period, 2, 0),
          padded("VAT Recd/Paid", 15), stored(v.vat_code, 1, 0), stored(0), stored(v.received),
          stored(0), stored(v.paid), stored(v.nominal, 3, 0), stored(0, 2, 0)};
}

}  // namespace e2e
