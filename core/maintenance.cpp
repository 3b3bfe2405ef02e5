// Pack and Reindex: table by table in the order options, cash book, names, with their
// progress lines in the main-menu backdrop. Every failure has been shown in the error box by
// the time a step returns; the action then goes on with its next step.
#include "core/actions.h"
#include "core/main_menu.h"
#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "platform/message_box.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace core {
namespace {

void say(int row, const char* text) {
  platform::window_write(row, 1, text);
  platform::screen_flush();
}

}  // namespace

void pack_tables() {
  if (ledger::use_table(ledger::TableId::kOptions) >= 0) dbase::pack();
  say(1, "Packing options");
  say(3, "Packing accounts");
  if (ledger::use_table(ledger::TableId::kCashbook) >= 0) {
    dbase::go_top();
    dbase::pack();
  }
  say(5, "Packing names");
  if (ledger::use_table(ledger::TableId::kNames) >= 0) dbase::pack();
  platform::message_box({"Press a key to continue...!"});
}

void reindex_tables() {
  platform::window_clear(-1);  // the backdrop stays current, no longer drawn
  if (ledger::use_table(ledger::TableId::kOptions) >= 0) dbase::reindex();
  say(1, "Reindexing Cashbook please wait");
  if (ledger::use_table(ledger::TableId::kCashbook) >= 0) dbase::reindex();
  say(2, "Reindexing Names please wait");
  if (ledger::use_table(ledger::TableId::kNames) >= 0) dbase::reindex();
  close_backdrop();
}

}  // namespace core
