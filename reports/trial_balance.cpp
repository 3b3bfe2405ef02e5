// Report T: the trial balance. A first pass over CBA4 writes each nominal account's balance
// (net paid less net received) in the dr or the cr column, then the VAT paid (dr) and
// received (cr); a second pass over CBA3 writes each cash book's balance (gross received less
// gross paid, the money it holds). Every item counts once on the nominal and VAT side and
// once, with the opposite sign, on the bank side, so the two column totals are equal.
#include "ledger/ledger.h"
#include "reports/reports.h"

namespace reports {
namespace {

using namespace ledger;

constexpr int kDebitCol = 22, kCreditCol = 32;

// A balance that rounds to 0.00 is no balance. The sums of amounts held in hundredths carry
// the noise of binary fractions (0.10 + 0.20 - 0.30 is not 0), which must not put a 0.00 in a
// column.
constexpr double kHalfPenny = 0.005;

struct ColumnTotals {
  double debit = 0;
  double credit = 0;
};

double nominal_balance(const Amounts& s) { return s.net_paid - s.net_received; }
double cashbook_balance(const Amounts& s) { return s.received() - s.paid(); }

void line(Report& rep, const char* text) {
  rep.out().write(rep.out().row() + 1, 1, text);
  rep.count_line();
}

// The balance of the account whose line has been started, on its row: a positive balance in
// the dr column, a negative one (as a positive amount) in the cr column, none not at all. The
// account's sums are cleared. False once the report has ended at a page break.
bool write_balance(Report& rep, double (*balance)(const Amounts&), ColumnTotals& columns) {
  OutputModel& out = rep.out();
  const double debit = balance(rep.section_totals);
  if (debit > kHalfPenny) {
    out.write_number(out.row(), kDebitCol, debit, 10, 2);
    columns.debit += debit;
    rep.section_totals.clear();
    if (!rep.page_check()) return false;
  }
  const double credit = -balance(rep.section_totals);  // 0 after a debit
  if (credit > kHalfPenny) {
    out.write_number(out.row(), kCreditCol, credit, 10, 2);
    columns.credit += credit;
    rep.section_totals.clear();
    if (!rep.page_check()) return false;
  }
  rep.section_totals.clear();
  return true;
}

// The nominal accounts in CBA4 order, then the VAT totals. False once the report has ended.
bool nominal_pass(Report& rep, ColumnTotals& columns) {
  const bool walk = use_table(TableId::kCashbook) >= 0 && CBA4 >= 0;
  if (walk) {
    dbase::select_index(CBA4);
    dbase::go_top();
  }
  for (; walk && !dbase::at_eof(); dbase::skip(1)) {
    const long n = dbase::field_integer(NL_NO);
    if (rep.records_seen == 0) {
      rep.write_nominal_name_line();
    } else if (n != rep.previous_key) {
      rep.count_line();
      if (!write_balance(rep, nominal_balance, columns)) return false;
      rep.write_nominal_name_line();
    }
    rep.see_record();
    rep.accumulate_amounts();
    if (!rep.page_check()) return false;
    rep.previous_key = static_cast<std::int16_t>(n);
  }
  if (!write_balance(rep, nominal_balance, columns)) return false;

  OutputModel& out = rep.out();
  const int row = out.row() + 1;
  out.write(row, 1, "VAT Totals");
  out.write_number(row, kDebitCol, rep.report_totals.vat_paid, 10, 2);
  out.write_number(row, kCreditCol, rep.report_totals.vat_received, 10, 2);
  columns.debit += rep.report_totals.vat_paid;
  columns.credit += rep.report_totals.vat_received;
  rep.section_totals.clear();
  rep.report_totals.clear();
  rep.count_line();
  return rep.page_check();
}

// The cash books in CBA3 order. False once the report has ended.
bool bank_pass(Report& rep, ColumnTotals& columns) {
  OutputModel& out = rep.out();
  const bool walk = use_table(TableId::kCashbook) >= 0 && CBA3 >= 0;
  if (walk) {
    dbase::select_index(CBA3);
    dbase::go_top();
  }
  // The first record starts a cash book whatever account number ended the first pass.
  bool first = true;
  for (; walk && !dbase::at_eof(); dbase::skip(1)) {
    const long n = dbase::field_integer(CB_NO);
    if (first || n != rep.previous_key) {
      if (!write_balance(rep, cashbook_balance, columns)) return false;
      out.write(out.row() + 1, 1, "");
      rep.write_cashbook_name();
      rep.count_line();
      rep.section_totals.clear();
      first = false;
    }
    rep.accumulate_amounts();
    if (!rep.page_check()) return false;
    rep.previous_key = static_cast<std::int16_t>(n);
  }
  return write_balance(rep, cashbook_balance, columns);
}

}  // namespace

void trial_balance(Report& rep) {
  if (!rep.report_header({1, 24, 80})) return;
  line(rep, " Trial Balance ");
  line(rep, "NLNO DETAILS          ---dr---  ---cr---  ");
  line(rep, "---- ---------------  --------- --------- ");
  line(rep, "");
  ColumnTotals columns;
  if (!nominal_pass(rep, columns)) return;
  OutputModel& out = rep.out();
  out.write(out.row() + 2, 1, "Bank/Cash Accounts");
  if (!bank_pass(rep, columns)) return;

  out.write(out.row() + 1, kDebitCol, " --------- --------- ");
  rep.count_line();
  const int row = out.row() + 1;
  out.write(row, 1, "Totals");
  rep.count_line();
  out.write_number(row, kDebitCol, columns.debit, 10, 2);
  out.write_number(row, kCreditCol, columns.credit, 10, 2);
  out.write(out.row() + 1, kDebitCol, " ========= ========= ");
  rep.report_end();
}

}  // namespace reports
