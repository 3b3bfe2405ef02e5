// Report 3: the nominal ledger, account by account over the range FROM_ACC to TO_ACC, in
// CBA4 order. Net paid is the debit, net received the credit, and an account's running
// balance is net paid less net received. On the printer (REPTYPE 1) every line that carries
// amounts has two more columns, VAT paid and VAT received, from column 75; on the screen
// they are left out, and the lines are otherwise the same.
#include "ledger/ledger.h"
#include "reports/cashbook_walk.h"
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

void detail_line(Report& rep) {
  OutputModel& out = rep.out();
  rep.count_line();
  const int row = out.row() + 1;
  rep.show_field(row, kRefCol, CASHREF2);
  rep.show_date(row, kDateCol, DATE, DatePicture::kDayMonthNameYear);
  rep.show_field(row, kCashBookCol, CB_NO);
  rep.show_field(row, kNominalCol, NL_NO);
  rep.show_field(row, kDetailsCol, DETAILS);
  rep.show_field(row, kClearedCol, BANK_REC);
  const Amounts item = rep.accumulate_amounts();
  out.write_number(row, kDebitCol, item.net_paid, 10, 2);
  out.write_number(row, kCreditCol, item.net_received, 10, 2);
  const Amounts& account = rep.section_totals;
  out.write_number(row, kBalanceCol, account.net_paid - account.net_received, 10, 2);
  if (!vat_columns(rep)) return;
  out.write_number(row, kVatPaidCol, item.vat_paid, 10, 2);
  out.write_number(row, kVatReceivedCol, item.vat_received, 10, 2);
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
  out.write_number(row, kDebitCol, all.net_paid, 10, 2);
  out.write_number(row, kCreditCol, all.net_received, 10, 2);
  out.write_number(row, kBalanceCol, all.net_paid - all.net_received, 10, 2);
  if (vat_columns(rep)) {
    out.write_number(row, kVatPaidCol, all.vat_paid, 10, 2);
    out.write_number(row, kVatReceivedCol, all.vat_received, 10, 2);
  }

  // Written on the screen too; it has no balance.
  row = out.row() + 1;
  out.write(row, 1, "VAT Totals");
  rep.count_line();
  out.write_number(row, kDebitCol, all.vat_paid, 10, 2);
  out.write_number(row, kCreditCol, all.vat_received, 10, 2);
  rep.count_line();

  rule(rep, "--------- --------- ---------", "--------- ---------");
  rep.count_line();

  row = out.row() + 1;
  out.write(row, 1, "Grand Totals");
  rep.count_line();
  out.write_number(row, kDebitCol, all.paid(), 10, 2);
  out.write_number(row, kCreditCol, all.received(), 10, 2);
  out.write_number(row, kBalanceCol, all.paid() - all.received(), 10, 2);

  rule(rep, "========= ========= =========", "========== =========");
}

}  // namespace

void nominal_analysis(Report& rep) {
  if (!rep.report_header({1, 24, 121})) return;
  title_and_range(rep);
  const long from = rep.options().from_acc, to = rep.options().to_acc;
  const bool walk = start_cashbook_walk(rep, CBA4, from);
  KeyField account(NL_NO);
  for (; walk && !dbase::at_eof(); dbase::skip(1)) {
    const long n = account.value();
    if (n < from) continue;
    if (n > to) break;
    if (n != rep.previous_key) {
      account_heading(rep);
      rep.section_totals.clear();
    }
    detail_line(rep);
    if (!rep.page_check()) return;
    rep.previous_key = static_cast<std::int16_t>(n);
  }
  totals(rep);
  rep.report_end();
}

}  // namespace reports
