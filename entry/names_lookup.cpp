#include "entry/names_lookup.h"

#include <cmath>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "platform/window.h"

namespace entry {
namespace {

constexpr int kSlotColumn = 50;
constexpr int kSlotWidth = 20;
constexpr int kCashBookRow = 3;
constexpr int kNominalRow = 12;
constexpr const char* kNotFound = " Not found ????     ";

}  // namespace

std::string name_slot(int index, dbase::FieldHandle key, double number) {
  // Without the table or its index there is nothing to search (the failure to open them
  // was reported at start-up), and no other table's order may change.
  if (ledger::NAMES1 < 0 || index < 0) return kNotFound;
  dbase::select_table(ledger::NAMES1);
  dbase::select_index(index);
  (void)dbase::seek_number(number);
  // A search that stops on a greater number (or at the end, on the blank buffer) finds
  // nothing: only a record bearing exactly the number names it.
  if (dbase::at_eof() || dbase::field_number(key) != number) return kNotFound;
  std::string name = dbase::field_text(ledger::ALLNAMES);
  name.resize(kSlotWidth, ' ');
  return name;
}

void names_lookup(int, int) {
  const double cash_book = dbase::field_number(ledger::CB_NO);
  const double nominal = std::trunc(dbase::field_number(ledger::NL_NO));
  const std::string cash_book_name = name_slot(ledger::NAM2, ledger::CASHB_NO, cash_book);
  const std::string nominal_name = name_slot(ledger::NAM3, ledger::NOMINAL_NO, nominal);
  dbase::select_table(ledger::CASHB1);
  platform::window_write_len(kCashBookRow, kSlotColumn, cash_book_name, kSlotWidth);
  platform::window_write_len(kNominalRow, kSlotColumn, nominal_name, kSlotWidth);
}

}  // namespace entry
