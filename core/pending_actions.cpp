// Main-menu actions whose screens are not built yet: each selects its table as its screen
// will (showing the error box when the table cannot be opened) and returns to the menu.
#include "core/actions.h"
#include "ledger/ledger.h"

namespace core {

using ledger::TableId;

void multiple_analysis() { ledger::use_table(TableId::kCashbook); }

}  // namespace core
