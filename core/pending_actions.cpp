// Main-menu actions whose screens are not built yet: each selects its table as its screen
// will (showing the error box when the table cannot be opened) and returns to the menu.
#include "core/actions.h"
#include "ledger/ledger.h"

namespace core {

using ledger::TableId;

void browse_cashbook() { ledger::use_table(TableId::kCashbook); }
void cashbook_entry() { ledger::use_table(TableId::kCashbook); }
void cashbook_non_vat() { ledger::use_table(TableId::kCashbook); }
void cashbook_gross() { ledger::use_table(TableId::kCashbook); }
void cashbook_net() { ledger::use_table(TableId::kCashbook); }
void multiple_analysis() { ledger::use_table(TableId::kCashbook); }
void reconcile_cashbook() { ledger::use_table(TableId::kCashbook); }

}  // namespace core
