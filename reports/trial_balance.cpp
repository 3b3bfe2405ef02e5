// Report T: the trial balance. First each nominal account's balance (net paid less net
// received) in the dr or the cr column, in the order of CBA4, then the VAT paid (dr) and
// received (cr); then each cash book's balance (gross received less gross paid, the money it
// holds) in the order of CBA3. Every item counts once on the nominal and VAT side and once,
// with the opposite sign, on the bank side, so the two column totals are equal. Where the
// accounts and cash books come from, and how they are read: trial_balance_groups.h.
#include "ledger/ledger.h"
#include "reports/reports.h"
#include "reports/trial_balance_groups.h"

namespace reports {
namespace {

using namespace ledger;

constexpr int kDebitCol = 22, kCreditCol = 32;

struct ColumnTotals {
  Hundredths debit = 0;
  Hundredths credit = 0;
};

// Where the report's walks, CBA4 and then CBA3, stand: on the item'th record (from 0) of the
// group whose first record is `first_record` in the order of `index`, or past the last
// record. The report leaves CASHB1 there, for the screens that show the cash book in its
// current order from its current record: past the end of CBA3 once the report is through, or
// where it stopped when the user quit at a break.
struct WalkPlace {
  int index = -1;  // none walked
  long first_record = 0;
  long item = 0;
  bool at_end = false;
};

void leave_as_walked(const WalkPlace& place) {
  if (place.index < 0 || use_table(TableId::kCashbook) < 0) return;
  dbase::select_index(place.index);
  if (place.at_end) {
    (void)dbase::go_bottom();
    (void)dbase::skip(1);
  } else {
    (void)dbase::go_record(place.first_record);
    if (place.item > 0) (void)dbase::skip(place.item);
  }
}

Hundredths nominal_balance(const Amounts& s) { return minus(s.net_paid, s.net_received); }
Hundredths cashbook_balance(const Amounts& s) { return minus(s.received(), s.paid()); }

void line(Report& rep, const char* text) {
  rep.out().write(rep.out().row() + 1, 1, text);
  rep.count_line();
}

// The balance of the account whose line has been started, on its row: a positive balance in
// the dr column, a negative one (as a positive amount) in the cr column, none not at all. The
// account's sums are cleared. False once the report has ended at a page break.
bool write_balance(Report& rep, Hundredths (*balance)(const Amounts&), ColumnTotals& columns) {
  OutputModel& out = rep.out();
  const Hundredths debit = balance(rep.section_totals);
  if (debit > 0) {
    out.write_amount(out.row(), kDebitCol, debit, 10);
    columns.debit = plus(columns.debit, debit);
    rep.section_totals.clear();
    if (!rep.page_check()) return false;
  }
  const Hundredths credit = minus(0, balance(rep.section_totals));  // 0 after a debit
  if (credit > 0) {
    out.write_amount(out.row(), kCreditCol, credit, 10);
    columns.credit = plus(columns.credit, credit);
    rep.section_totals.clear();
    if (!rep.page_check()) return false;
  }
  rep.section_totals.clear();
  return true;
}

// The page check a walk makes after each of the group's items. Nothing is written between
// them, so with a PAGE of 1 or more every check after the first passes as the first did: it
// leaves the line count at most PAGE (1 after a break), or breaks no page at all (on the plain
// stream). With a PAGE below 1 each check breaks a page.
bool page_checks(Report& rep, const TrialGroup& g, WalkPlace& place) {
  const long checks = rep.options().page >= 1 && g.items > 1 ? 1 : g.items;
  for (place.item = 0; place.item < checks; ++place.item)
    if (!rep.page_check()) return false;
  place.item = 0;
  return true;
}

// The nominal accounts in number order, then the VAT totals. False once the report has ended.
bool nominal_lines(Report& rep, TrialGroups& accounts, ColumnTotals& columns, WalkPlace& place) {
  bool first = true;
  long number;
  for (TrialGroup g; accounts.next(&number, &g);) {
    place = {CBA4, g.first_record, 0, false};
    if (!first) {
      rep.count_line();
      if (!write_balance(rep, nominal_balance, columns)) return false;
    }
    first = false;
    (void)dbase::go_record(g.first_record);
    rep.write_nominal_name_line();
    rep.section_totals = g.sums;
    if (!page_checks(rep, g, place)) return false;
  }
  if (CBA4 >= 0) place = {CBA4, 0, 0, true};
  if (!write_balance(rep, nominal_balance, columns)) return false;

  rep.report_totals = accounts.all();
  OutputModel& out = rep.out();
  const int row = out.row() + 1;
  out.write(row, 1, "VAT Totals");
  out.write_amount(row, kDebitCol, rep.report_totals.vat_paid, 10);
  out.write_amount(row, kCreditCol, rep.report_totals.vat_received, 10);
  columns.debit = plus(columns.debit, rep.report_totals.vat_paid);
  columns.credit = plus(columns.credit, rep.report_totals.vat_received);
  rep.section_totals.clear();
  rep.report_totals.clear();
  rep.count_line();
  return rep.page_check();
}

// The cash books in number order. False once the report has ended.
bool bank_lines(Report& rep, TrialGroups& cash_books, ColumnTotals& columns, WalkPlace& place) {
  OutputModel& out = rep.out();
  long number;
  for (TrialGroup g; cash_books.next(&number, &g);) {
    place = {CBA3, g.first_record, 0, false};
    if (!write_balance(rep, cashbook_balance, columns)) return false;  // nothing before the first
    out.write(out.row() + 1, 1, "");
    (void)dbase::go_record(g.first_record);
    rep.write_cashbook_name();
    rep.count_line();
    rep.section_totals = g.sums;
    if (!page_checks(rep, g, place)) return false;
  }
  if (CBA3 >= 0) place = {CBA3, 0, 0, true};
  return write_balance(rep, cashbook_balance, columns);
}

// Leaves CASHB1 where the walks stood when the report ended, however it ended.
struct LeaveAsWalked {
  WalkPlace place;
  ~LeaveAsWalked() { leave_as_walked(place); }
};

}  // namespace

void trial_balance(Report& rep) {
  if (!rep.report_header({1, 24, 80})) return;
  line(rep, " Trial Balance ");
  line(rep, "NLNO DETAILS          ---dr---  ---cr---  ");
  line(rep, "---- ---------------  --------- --------- ");
  line(rep, "");
  const TrialSides sides = trial_sides(rep);
  ColumnTotals columns;
  LeaveAsWalked walks;
  if (!nominal_lines(rep, *sides.nominal, columns, walks.place)) return;
  OutputModel& out = rep.out();
  out.write(out.row() + 2, 1, "Bank/Cash Accounts");
  if (!bank_lines(rep, *sides.bank, columns, walks.place)) return;

  out.write(out.row() + 1, kDebitCol, " --------- --------- ");
  rep.count_line();
  const int row = out.row() + 1;
  out.write(row, 1, "Totals");
  rep.count_line();
  out.write_amount(row, kDebitCol, columns.debit, 10);
  out.write_amount(row, kCreditCol, columns.credit, 10);
  out.write(out.row() + 1, kDebitCol, " ========= ========= ");
  rep.report_end();
}

}  // namespace reports
