/*
 * Opens a report's pass over CASHB1: table, then index, then position.
 */
#include "reports/cashbook_walk.h"

#include "ledger/ledger.h"

namespace reports {

bool start_cashbook_walk(Report& rep, int index, long from) {
  if (ledger::use_table(ledger::TableId::kCashbook) < 0 || index < 0) return false;
  dbase::select_index(index);
  rep.item().resolve();
  rep.check_index_count(index);
  (void)dbase::go_top();
  // From 5 seeks key 4; from 1 or 0 stays at the top.
  if (from - 1 > 0) (void)dbase::seek_number(static_cast<double>(from - 1));
  return true;
}

}  // namespace reports
