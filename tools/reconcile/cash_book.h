// What varnholt-reconcile reads of the ledger: one cash book's items in CASHB1.
#pragma once

#include <vector>

#include "tools/reconcile/matching.h"

namespace reconcile {

struct CashBook {
  std::vector<BookItem> outstanding;  // BANK_REC 0, in record order
  std::vector<BookItem> cleared;      // the others, in record order
  long long cleared_pence = 0;        // the sum of the items with a BANK_REC
  long items = 0;                     // all the book's items, deleted ones left out
};

// An item's amount in pence: NETRECD + VATRECD - NETPAID - VATPAID, each field's hundredths.
long long item_pence(double net_received, double vat_received, double net_paid, double vat_paid);

// Reads the items of cash book `number` (CB_NO) from CASHB1, which must be open, in record
// order; records marked deleted are left out. Leaves CASHB1 selected with no record current.
// False when a record could not be read (reported through the table library's handler).
bool read_cash_book(int number, CashBook* book);

}  // namespace reconcile
