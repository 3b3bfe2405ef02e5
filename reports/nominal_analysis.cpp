// Report 3: the nominal ledger, account by account over the range FROM_ACC to TO_ACC, in
// CBA4 order. Net paid is the debit, net received the credit, and an account's running
// balance is net paid less net received. On the printer (REPTYPE 1) every line that carries
// amounts has two more columns, VAT paid and VAT received, from column 75; on the screen
// they are left out, and the lines are otherwise the same.
#include "ledger/ledger.h"
#include "reports/control_break.h"
#include "reports/reports.h"

namespace reports {
namespace {

using namespace ledger;

// The detail line's columns; the VAT columns are the printer's only.
constexpr int kRefCol = 1, kDateCol = 8, kCashBookCol = 18, kNominalCol = 23, kDetailsCol = 27;
constexpr int kClearedCol = 43, kDebitCol = 45, kCreditCol = 55, kBalanceCol = 65;
constexpr int kVatPaidCol = 75, kVatReceivedCol = 85;

// The five lines that open an account: the text at column 1 and, on the printer, the piece
// that continues it at column 75.
struct HeadingLine {
  const char* text;
  const char* printer_tail;
};
constexpr HeadingLine kHeading[] = {
    {"===================================", nullptr},
    {"Nominal No ", nullptr},  // the number and name follow
    {"-----------------------------------", nullptr},
    {"CASHREF DATE    CBNO NLNO DETAILS         PD ---dr---  ---cr---   BALANCE ", "VATPAID   VATRECD"},
    {"------ -------- ---- ---  --------------- -- --------- --------- ---------", " --------- ---------"},
};

bool vat_columns(const Report& rep) { return rep.options().reptype == kReportPrinter; }

void title_and_range(Report& rep) {
  OutputModel& out = rep.out();
  out.write(out.row(), out.col(), " Cash Book Analysed under Nominal Headings");
  const int row = out.row() + 1;
  out.write_len(row, 1, "From Account ", 13);
  out.write_integer(row, 14, rep.options().from_acc, 3);
  rep.count_line();
  out.write_len(row, 21, "To Account ", 11);
  out.write_integer(row, 32, rep.options().to_acc, 3);
}

void account_heading(Report& rep) {
  OutputModel& out = rep.out();
  for (const HeadingLine& line : kHeading) {
    out.write(out.row() + 1, 1, line.text);
    if (&line == &kHeading[1]) rep.write_nominal_name();
    if (line.printer_tail && vat_columns(rep)) out.write(out.row(), kVatPaidCol, line.printer_tail);
    rep.count_line();
  }
}

// The item's line, set in one pass at its columns; the VAT columns only on the printer.
void detail_line(Report& rep) {
  OutputModel& out = rep.out();
  rep.count_line();
  const CashbookRecord& r = rep.item();
  const Amounts item = rep.accumulate_amounts();
  const Amounts& account = rep.section_totals;
  const Cell cells[] = {
      rep.field_cell(kRefCol, r.cashref2),
      rep.date_cell(kDateCol, r.date, DatePicture::kDayMonthNameYear),
      rep.field_cell(kCashBookCol, r.cb_no),
      rep.field_cell(kNominalCol, r.nl_no),
      rep.field_cell(kDetailsCol, r.details),
      rep.field_cell(kClearedCol, r.bank_rec),
      Cell::of_amount(kDebitCol, item.net_paid, 10),
      Cell::of_amount(kCreditCol, item.net_received, 10),
      Cell::of_amount(kBalanceCol, minus(account.net_paid, account.net_received), 10),
      Cell::of_amount(kVatPaidCol, item.vat_paid, 10),
      Cell::of_amount(kVatReceivedCol, item.vat_received, 10),
  };
  const std::size_t shown = vat_columns(rep) ? std::size(cells) : std::size(cells) - 2;
  out.write_cells(out.row() + 1, std::span<const Cell>(cells, shown));
}

// A rule under the three amount columns, continued on the printer under the VAT columns.
void rule(Report& rep, const char* text, const char* printer_tail) {
  OutputModel& out = rep.out();
  out.write(out.row() + 1, 46, text);
  if (vat_columns(rep)) out.write(out.row(), kVatPaidCol, printer_tail);
}

void totals(Report& rep) {
  OutputModel& out = rep.out();
  const Amounts& all = rep.report_totals;
  rule(rep, "--------- --------- ---------", "--------- ---------");
  rep.count_line();

  int row = out.row() + 1;
  out.write(row, 1, "Totals");
  rep.count_line();
  out.write_amount(row, kDebitCol, all.net_paid, 10);
  out.write_amount(row, kCreditCol, all.net_received, 10);
  out.write_amount(row, kBalanceCol, minus(all.net_paid, all.net_received), 10);
  if (vat_columns(rep)) {
    out.write_amount(row, kVatPaidCol, all.vat_paid, 10);
    out.write_amount(row, kVatReceivedCol, all.vat_received, 10);
  }

  // Written on the screen too; it has no balance.
  row = out.row() + 1;
  out.write(row, 1, "VAT Totals");
  rep.count_line();
  out.write_amount(row, kDebitCol, all.vat_paid, 10);
  out.write_amount(row, kCreditCol, all.vat_received, 10);
  rep.count_line();

  rule(rep, "--------- --------- ---------", "--------- ---------");
  rep.count_line();

  row = out.row() + 1;
  out.write(row, 1, "Grand Totals");
  rep.count_line();
  out.write_amount(row, kDebitCol, all.paid(), 10);
  out.write_amount(row, kCreditCol, all.received(), 10);
  out.write_amount(row, kBalanceCol, minus(all.paid(), all.received()), 10);

  rule(rep, "========= ========= =========", "========== =========");
}

}  // namespace

void nominal_analysis(Report& rep) {
  if (!rep.report_header({1, 24, 121})) return;
  title_and_range(rep);
  const ReportOptions& o = rep.options();
  const GroupWalk walk{.index = CBA4, .key = NL_NO, .keys = Range{o.from_acc, o.to_acc},
                       .first_item_starts_group = false};
  const bool running = walk_groups(rep, walk, {
      .start_group = [&](bool) { account_heading(rep); },
      .item = [&] {
        detail_line(rep);
        return rep.page_check();
      },
  });
  if (!running) return;
  totals(rep);
  rep.report_end();
}

}  // namespace reports
