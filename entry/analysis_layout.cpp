// The sheet's screen as two tables, its texts and its entry fields in cursor order, walked by
// one painter. Rows and columns are those of the window's inner area.
#include <array>

#include "browser/entry_fields.h"
#include "core/frame.h"
#include "entry/analysis_sheet.h"
#include "platform/window.h"

namespace entry {
namespace {

struct SheetText {
  int row;
  int col;
  const char* text;
};

constexpr SheetText kTexts[] = {
    {1, 1, "Reference           "},
    {1, 30, "Cashbook Number"},
    {2, 1, "Date"},
    {2, 20, "Accounting Period"},
    {3, 1, "Details         Received    Paid    Nominal No  VATCode"},
    {4, 1, "--------------- --------  --------  ---           -"},
    {14, 1, "VAT Recd/paid"},
    {15, 1, "--------------- --------  --------  "},
    {16, 1, "Totals "},
    {17, 1, "--------------- --------  --------  "},
    {18, 1, "Ctrl Home Move to first Entry area . Ctrl End Move to last entry area"},
    {19, 1, "Press ESC to finish & Addup Columns.You can then modify entries"},
    {20, 1, "before posting transactions or not!"},
};

constexpr int kTotalsRow = 16;
constexpr int kFirstLineRow = 5;
constexpr int kVatLineRow = 14;

// What an entry field edits.
enum class Item { kReference, kCashBook, kDate, kPeriod, kDetails, kReceived, kPaid, kNominal, kVatCode };

struct SheetField {
  int row;
  int col;
  Item item;
  int line;  // 1 to kVatLineNumber for the items of a line; 0 for the sheet's own
  const char* picture;
  const char* message;
};

constexpr const char* kVatCodeMessage = "0 for outside scope,1 for 17.5% purchases, 5 for 17.5% sales etc";

// The columns of an analysis line; the VAT line has all but the details.
struct LineColumn {
  int col;
  Item item;
  const char* picture;
};
constexpr LineColumn kLineColumns[] = {
    {1, Item::kDetails, "XXXXXXXXXXXXXXX"},
    {17, Item::kReceived, nullptr},
    {27, Item::kPaid, nullptr},
    {37, Item::kNominal, nullptr},
    {51, Item::kVatCode, nullptr},
};

constexpr int kFieldCount = 4 + kSheetLines * 5 + 4;

// Every field in cursor order: the sheet's four, lines 1 to 9, then the VAT line. Only the
// VAT codes of line 1 and of the VAT line carry a message.
constexpr std::array<SheetField, kFieldCount> make_fields() {
  std::array<SheetField, kFieldCount> fields{{
      {1, 20, Item::kReference, 0, "XXXXXX", nullptr},
      {1, 50, Item::kCashBook, 0, nullptr, nullptr},
      {2, 10, Item::kDate, 0, "DD/MM/YY", nullptr},
      {2, 40, Item::kPeriod, 0, nullptr, nullptr},
  }};
  int n = 4;
  for (int line = 1; line <= kVatLineNumber; ++line) {
    const bool vat_line = line == kVatLineNumber;
    for (const LineColumn& c : kLineColumns) {
      if (vat_line && c.item == Item::kDetails) continue;
      const bool with_message = c.item == Item::kVatCode && (line == 1 || vat_line);
      const int row = vat_line ? kVatLineRow : kFirstLineRow + line - 1;
      fields[n++] = {row, c.col, c.item, line, c.picture, with_message ? kVatCodeMessage : nullptr};
    }
  }
  return fields;
}

constexpr std::array<SheetField, kFieldCount> kFields = make_fields();

// Places one field on the member of the sheet it edits, with the entry width of its item.
void place(const SheetField& f, AnalysisSheet& sheet) {
  SheetLine& line = sheet_line(sheet, f.line == 0 ? 1 : f.line);  // unused by the sheet's own
  int r = 0;
  switch (f.item) {
    case Item::kReference: r = browser::field_on_text(f.row, f.col, sheet.reference, 6); break;
    case Item::kCashBook: r = browser::field_on_long(f.row, f.col, &sheet.cash_book); break;
    case Item::kDate: r = browser::field_on_date(f.row, f.col, sheet.date); break;
    case Item::kPeriod: r = browser::field_on_long(f.row, f.col, &sheet.period); break;
    case Item::kDetails: r = browser::field_on_text(f.row, f.col, line.details, 15); break;
    case Item::kReceived: r = browser::field_on_double(f.row, f.col, &line.received); break;
    case Item::kPaid: r = browser::field_on_double(f.row, f.col, &line.paid); break;
    case Item::kNominal: r = browser::field_on_short(f.row, f.col, &line.nominal); break;
    case Item::kVatCode: r = browser::field_on_short(f.row, f.col, &line.vat_code); break;
  }
  if (r < 0) return;
  switch (f.item) {
    case Item::kCashBook:
    case Item::kPeriod: browser::field_width(2, 2); break;
    case Item::kNominal: browser::field_width(3, 3); break;
    case Item::kVatCode: browser::field_width(1, 1); break;
    default: break;  // texts and the date by their length, amounts 8 wide with 2 decimals
  }
  if (f.picture) browser::field_picture(f.picture);
  if (f.message) browser::field_message(f.message);
}

}  // namespace

int paint_analysis_sheet(AnalysisSheet& sheet) {
  const int w = core::draw_frame(core::kMultipleAnalysisFrame);
  if (w < 0) return w;
  browser::fields_survive(true);
  for (const SheetText& t : kTexts) platform::window_write(t.row, t.col, t.text);
  for (const SheetField& f : kFields) place(f, sheet);
  return w;
}

void show_totals(const SheetTotals& totals) {
  platform::window_write_number(kTotalsRow, 17, totals.received, 8, 2);
  platform::window_write_number(kTotalsRow, 27, totals.paid, 8, 2);
  platform::window_write_number(kTotalsRow, 37, totals.balance, 8, 2);
}

}  // namespace entry
