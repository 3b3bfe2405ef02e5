/*
 * Seeks a number through a NAMES1 index, then compares the key field, since a seek for 12 may stop
 * at 14.
 */
#include "ledger/names.h"

#include "ledger/ledger.h"

namespace ledger {

bool find_name(int index, dbase::FieldHandle key, double number) {
  if (NAMES1 < 0 || index < 0) return false;
  dbase::select_table(NAMES1);
  dbase::select_index(index);
  (void)dbase::seek_number(number);
  return !dbase::at_eof() && dbase::field_number(key) == number;
}

}  // namespace ledger
