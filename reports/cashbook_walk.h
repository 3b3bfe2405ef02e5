// Where every walk of the cash book in a report begins.
#pragma once

namespace reports {

// Selects CASHB1 ordered by `index` and goes to its first item, or, when from - 1 is above 0,
// to the first item whose key is not below from - 1 (a range report's seek). False, with
// nothing positioned, when the cash book or the index is not open (their failure was reported
// when they were opened): the report then lists nothing, and never walks the table in another
// order than its own.
bool start_cashbook_walk(int index, long from = 0);

}  // namespace reports
