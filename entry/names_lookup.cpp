#include "entry/names_lookup.h"

#include <cmath>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "ledger/names.h"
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
  if (!ledger::find_name(index, key, number)) return kNotFound;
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
