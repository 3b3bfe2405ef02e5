/*
 * Walks CASHB1 by record number and sorts one book's items into cleared and outstanding, with
 * amounts in whole pence and dates as day numbers. Items and totals are added to whatever the
 * CashBook already holds, so a second read into the same one would count twice.
 */
#include "tools/reconcile/cash_book.h"

#include <cmath>
#include <string>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tools/reconcile/statement.h"

namespace reconcile {
namespace {

// Rounded because a cast would lose pennies: 0.29 * 100.0 falls just below 29 in a double and
// would give 28.
long long hundredths(double value) { return std::llround(value * 100.0); }

// CCYYMMDD as a day number; 0 for a blank or broken date (it then pairs with no line).
long date_day(const std::string& text) {
  if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const std::optional<long> day = parse_date(text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2));
  return day.value_or(0);
}

}  // namespace

long long item_pence(double net_received, double vat_received, double net_paid, double vat_paid) {
  // Money paid out comes out negative: 100.00 net and 20.00 VAT paid give -12000.
  return hundredths(net_received) + hundredths(vat_received) - hundredths(net_paid) - hundredths(vat_paid);
}

bool read_cash_book(int number, CashBook* book) {
  using namespace ledger;
  dbase::select_table(CASHB1);
  if (CASHB1 < 0 || dbase::selected_table() != CASHB1) return false;
  const long count = dbase::record_count();
  for (long n = 1; n <= count; ++n) {
    // Failing here leaves book holding the items read so far.
    if (dbase::go_record(n) != 0) return false;
    if (dbase::is_deleted() || dbase::field_integer(CB_NO) != number) continue;
    ++book->items;
    const long long pence = item_pence(dbase::field_number(NETRECD), dbase::field_number(VATRECD),
                                       dbase::field_number(NETPAID), dbase::field_number(VATPAID));
    BookItem item;
    // write_clearing goes back to the item by this number.
    item.record = n;
    item.pence = pence;
    item.day = date_day(dbase::field_text(DATE));
    item.reference = trim(dbase::field_text(CASHREF2));
    item.details = trim(dbase::field_text(DETAILS));
    if (dbase::field_integer(BANK_REC) != 0) {
      book->cleared_pence += pence;
      book->cleared.push_back(std::move(item));
    } else {
      book->outstanding.push_back(std::move(item));
    }
  }
  (void)dbase::go_record(0);
  return true;
}

}  // namespace reconcile
