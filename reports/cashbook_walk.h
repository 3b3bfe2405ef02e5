// Where every walk of the cash book in a report begins.
#pragma once

#include "reports/report.h"

namespace reports {

// Selects CASHB1 ordered by `index` and goes to its first item, or, when from - 1 is above 0,
// to the first item whose key is not below from - 1 (a range report's seek). First the
// index's entries are counted against the cash book's records (Report::check_index_count): a
// report over an index out of step says so once it has ended, and walks the index as it
// stands. The report's item() is resolved on CASHB1 for the walk. False, with nothing
// positioned, when the cash book or the index is not open (their failure was reported when
// they were opened): the report then lists nothing, and never walks the table in another
// order than its own.
bool start_cashbook_walk(Report& rep, int index, long from = 0);

}  // namespace reports
