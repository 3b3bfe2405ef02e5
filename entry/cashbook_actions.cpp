// Main-menu entries 0, 2, 3, 4 and 5: the browse and edit facility on the cash book CASHB1
// with one of its forms. Entries 0, 2 and 3 keep the order of whichever CASHB1 index is
// selected (CBA2 after start-up, or the one a report, the reconciliation or the user's last
// choice of ordering selected); entries 4 and 5 load the VAT rates and order it by CBA2.
#include "browser/cashbook_screens.h"
#include "browser/record_browser.h"
#include "dbase/dbase.h"
#include "entry/actions.h"
#include "entry/cashbook_forms.h"
#include "entry/names_lookup.h"
#include "entry/vat.h"
#include "entry/vat_entry.h"
#include "ledger/ledger.h"

namespace entry {
namespace {

using browser::Painter;
using browser::RecordHook;

// Runs the facility on CASHB1 in the order in force, starting on the form.
void run_cashbook(Painter browse, Painter form, RecordHook hook) {
  if (ledger::use_table(ledger::TableId::kCashbook) < 0) return;
  browser::set_record_hook(hook);
  browser::run_record_browser(browse, form, browser::StartScreen::kEdit);
}

// The same for the VAT screens, in CBA2 order at the rates of the options as they are now;
// their screen variables are cleared with every abandoned edit while they run.
void run_vat_screen(Painter form, RecordHook hook) {
  load_vat_rates();
  if (ledger::use_table(ledger::TableId::kCashbook) < 0) return;
  dbase::select_index(ledger::CBA2);
  clear_screen_variables();
  browser::set_record_hook(hook);
  browser::set_abandon_hook(clear_screen_variables);
  browser::run_record_browser(nullptr, form, browser::StartScreen::kEdit);
  browser::set_abandon_hook(nullptr);
}

}  // namespace

void browse_cashbook() {
  run_cashbook(browser::cashbook_browse_screen, net_entry_form, browser::do_nothing_hook);
}
void cashbook_entry() { run_cashbook(nullptr, net_entry_form, names_lookup); }
void cashbook_non_vat() { run_cashbook(nullptr, non_vat_form, names_lookup); }
void cashbook_gross() { run_vat_screen(gross_entry_form, gross_calculation); }
void cashbook_net() { run_vat_screen(net_vat_form, net_vat_calculation); }

}  // namespace entry
