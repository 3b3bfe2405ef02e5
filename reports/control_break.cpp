/*
 * Drives one pass over the cash book, comparing each item's key with the previous one kept in the
 * report and calling the report's steps where it changes.
 */
#include "reports/control_break.h"

#include <cstdint>

#include "ledger/ledger.h"
#include "reports/cashbook_walk.h"

namespace reports {

bool walk_groups(Report& rep, const GroupWalk& walk, const GroupSteps& steps) {
  if (!start_cashbook_walk(rep, walk.index, walk.keys ? walk.keys->from : 0)) return true;
  const CashbookRecord& item = rep.item();
  KeyField key(item, item.place_of(walk.key));
  for (; !dbase::at_eof(); (void)dbase::skip(1)) {
    if (walk.periods && !walk.periods->holds(item.integer(item.period))) continue;
    const long n = key.value();
    if (walk.keys) {
      if (n < walk.keys->from) continue;
      // Keys arrive in index order, so the later ones lie above the range too.
      if (n > walk.keys->to) break;
    }
    // Read before see_record counts the item; records passed over above leave it true.
    const bool first = rep.records_seen == 0;
    if (n != rep.previous_key || (first && walk.first_item_starts_group)) {
      if (!first && steps.complete_group) steps.complete_group();
      rep.section_totals.clear();
      if (steps.start_group) steps.start_group(first);
    }
    rep.see_record();
    if (steps.item && !steps.item()) return false;
    rep.previous_key = static_cast<std::int16_t>(n);
  }
  return true;
}

}  // namespace reports
