// Report 8: every item of the periods FROM_PER to TO_PER in CBA2 order (by cash reference),
// one line each with all its fields, and no totals. On the screen the details are cut to 11
// characters so that a line fits 80 columns; on the printer they stand in full.
//
// The report breaks its pages by its own rule instead of page_check: its prompt is "Press
// return q to Quit", and the column heading and its rule are written again at the top of
// every page, after which the page counts 3 lines.
#include "ledger/ledger.h"
#include "reports/cashbook_walk.h"
#include "reports/reports.h"

namespace reports {
namespace {

using namespace ledger;

constexpr const char* kPageHeading[] = {
    "Ref    CB DATE     Per V Net Recd VAT Recd Net Paid VAT Paid Nom Rec Detail ",
    "------ -- -------- --  - -------- -------- -------- -------- --- --  -----------",
};
constexpr std::int16_t kLinesAfterPageHeading = 3;
constexpr int kDetailsCol = 68, kScreenDetails = 11;

// One field of the item's line: its column and the field, as stored.
struct Column {
  int col;
  FieldPlace CashbookRecord::*field;
};
constexpr Column kColumns[] = {
    {0, &CashbookRecord::cashref2}, {7, &CashbookRecord::cb_no},     {10, &CashbookRecord::date},
    {19, &CashbookRecord::period},  {23, &CashbookRecord::vat_code}, {25, &CashbookRecord::netrecd},
    {34, &CashbookRecord::vatrecd}, {43, &CashbookRecord::netpaid},  {52, &CashbookRecord::vatpaid},
    {61, &CashbookRecord::nl_no},   {65, &CashbookRecord::bank_rec},
};
constexpr std::size_t kLineCells = std::size(kColumns) + 1;  // and the details

bool in_range(const Report& rep) {
  const long period = rep.item().integer(rep.item().period);
  return period >= rep.options().from_per && period <= rep.options().to_per;
}

void page_heading(Report& rep) {
  for (const char* text : kPageHeading) {
    rep.out().write(rep.out().row() + 1, 0, text);
    rep.count_line();
  }
}

// The item's line, set in one pass at its columns.
void item_line(Report& rep) {
  rep.count_line();
  const CashbookRecord& r = rep.item();
  Cell cells[kLineCells];
  std::size_t n = 0;
  for (const Column& c : kColumns) cells[n++] = rep.field_cell(c.col, r.*c.field);
  const int reptype = rep.options().reptype;
  if (reptype == kReportPrinter) {
    cells[n++] = rep.field_cell(kDetailsCol, r.details);
  } else if (reptype == kReportScreen) {
    cells[n++] = Cell::of_text(kDetailsCol, r.text(r.details), kScreenDetails);
  }
  rep.out().write_cells(rep.out().row() + 1, std::span<const Cell>(cells, n));
}

// After each line: the page rule. False once the report has ended.
bool page_rule(Report& rep) {
  if (!rep.check_output()) return false;
  if (rep.line_count <= rep.options().page) return true;
  const int reptype = rep.options().reptype;
  if (reptype == kReportScreen) {
    if (!rep.screen_prompt("Press return q to Quit")) return false;
  } else if (reptype == kReportPrinter) {
    if (rep.options().pause == 1 && !rep.paper_pause()) return false;
    rep.out().eject();
  } else {
    return true;
  }
  page_heading(rep);
  rep.line_count = kLinesAfterPageHeading;
  return rep.check_output();
}

}  // namespace

void reference_report(Report& rep) {
  if (!rep.report_header({0, 23, 121})) return;
  OutputModel& out = rep.out();
  out.write(out.row(), out.col(), " Cashbook Summary Under Reference code.");
  rep.count_line();
  out.write(out.row() + 1, 0, "===========================================================");
  rep.count_line();
  const int row = out.row() + 1;
  out.write(row, 1, "From Period ");
  out.write_integer(row, 13, rep.options().from_per, 2);
  out.write(row, 21, "To Period ");
  out.write_integer(row, 31, rep.options().to_per, 2);
  page_heading(rep);
  const bool walk = start_cashbook_walk(rep, CBA2);
  for (; walk && !dbase::at_eof(); (void)dbase::skip(1)) {
    if (!in_range(rep)) continue;
    item_line(rep);
    if (!page_rule(rep)) return;
  }
  rep.report_end();
}

}  // namespace reports
