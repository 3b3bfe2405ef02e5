// The names lookup of the cash-book entry forms: beside an item's cash-book number and
// nominal account number, the names that NAMES1 gives them.
#pragma once

#include <string>

#include "dbase/dbase.h"

namespace entry {

// The text of a name slot for a number (ledger::find_name): the ALLNAMES of the first NAMES1
// record in the order of `index` (NAM2 or NAM3) whose `key` (CASHB_NO or NOMINAL_NO, the
// index's key) is exactly `number`, padded with blanks to 20 columns; " Not found ????     " when there is none, and
// when NAMES1 or the index could not be opened. Selects NAMES1 and the index and leaves
// them so.
std::string name_slot(int index, dbase::FieldHandle key, double number);

// The per-record hook of the entry forms (and the last step of the VAT hooks): writes the
// names of the current CASHB1 record's CB_NO and NL_NO (cut to a whole number) into the
// current window at column 50 of rows 3 and 12. Changes nothing in either table and leaves
// CASHB1 selected; NAMES1 is left with NAM3 selected where its last search stopped.
void names_lookup(int window, int row);

}  // namespace entry
