// Pack and Reindex: table by table in the order options, cash book, names, with their
// progress lines in the main-menu backdrop. Every failure has been shown in the error box by
// the time a step returns; the action then goes on with its next step.
#include "app/actions.h"

#include <string>

#include "core/backdrop.h"
#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "ledger/vat_returns.h"
#include "platform/message_box.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace app {
namespace {

void say(int row, const char* text) {
  platform::window_write(row, 1, text);
  platform::screen_flush();
}

// Selects the table for packing (its indexes opened again). False, after saying so, when one
// of its indexes is not open: a pack rebuilds only the open ones, and the one left out would
// name records that are gone or renumbered. The table is then left as it is.
bool ready_to_pack(ledger::TableId table) {
  if (ledger::use_table(table) < 0) return false;
  const std::string missing = ledger::index_not_open(table);
  if (missing.empty()) return true;
  const std::string line = std::string(ledger::table_file_name(table)) + " has not been packed: its index " + missing;
  platform::message_box({"", line, "is not open. Nothing was changed."});
  return false;
}

// Packs the selected cash book, leaving in place the items marked for deletion whose period is
// in a locked VAT return (ledger/vat_returns.h), and says how many it left.
void pack_cashbook() {
  long kept = 0;
  bool unreadable = false;
  const auto keeper = ledger::locked_item_keeper(*dbase::table_object(ledger::CASHB1), &kept, &unreadable);
  if (unreadable) {
    platform::message_box({"", "CASHB1.DBF has not been packed: VATRET.DBF", "cannot be read. Nothing was changed."});
    return;
  }
  if (dbase::pack(keeper) == 0 && kept > 0)
    platform::message_box({"", std::to_string(kept) + (kept == 1 ? " item" : " items") +
                                   " marked for deletion left in place:",
                           kept == 1 ? "its period is in a locked VAT return." : "their periods are in locked VAT returns."});
}

}  // namespace

void pack_tables() {
  if (ready_to_pack(ledger::TableId::kOptions)) (void)dbase::pack();
  say(1, "Packing options");
  say(3, "Packing accounts");
  if (ready_to_pack(ledger::TableId::kCashbook)) {
    (void)dbase::go_top();
    pack_cashbook();
  }
  say(5, "Packing names");
  if (ready_to_pack(ledger::TableId::kNames)) (void)dbase::pack();
  platform::message_box({"Press a key to continue...!"});
}

void reindex_tables() {
  platform::window_clear(-1);  // the backdrop stays current, no longer drawn
  if (ledger::use_table(ledger::TableId::kOptions) >= 0) (void)dbase::reindex();
  say(1, "Reindexing Cashbook please wait");
  if (ledger::use_table(ledger::TableId::kCashbook) >= 0) (void)dbase::reindex();
  say(2, "Reindexing Names please wait");
  if (ledger::use_table(ledger::TableId::kNames) >= 0) (void)dbase::reindex();
  core::close_backdrop();
}

}  // namespace app
