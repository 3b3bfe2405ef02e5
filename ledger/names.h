// The name of a cash book or a nominal account, looked up by its number in NAMES1: one look-up
// for the entry forms' name slots and the reports' names.
#pragma once

#include "dbase/dbase.h"

namespace ledger {

// Selects NAMES1 ordered by `index` (NAM2 for a cash book, NAM3 for a nominal account) and
// seeks `number`: NAMES1 then stands on the first entry whose key is not less than it. True
// when that entry's `key` field (CASHB_NO or NOMINAL_NO, the index's key) is exactly `number`:
// its ALLNAMES is then the name; where several entries bear the number, the first in the
// index's order. A seek past every key ends on the blank buffer, which names nothing.
// False, with nothing selected or sought, when NAMES1 or the index is not open (that failure
// was reported when they were opened), so that no other table's order changes. The caller
// selects its own table again.
bool find_name(int index, dbase::FieldHandle key, double number);

}  // namespace ledger
