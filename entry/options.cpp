// The two ways into the options record: the main-menu action, with the VAT rates, and the
// options step before every report, without them.
#include "entry/options.h"

#include "browser/record_browser.h"
#include "entry/actions.h"
#include "ledger/ledger.h"
#include "platform/window.h"

namespace entry {

void options_setup() {
  if (ledger::use_table(ledger::TableId::kOptions) < 0) return;
  dbase::select_index(ledger::OPT1);
  browser::set_record_hook(browser::do_nothing_hook);
  browser::run_record_browser(options_list, options_form_with_vat, browser::StartScreen::kEdit);
}

void options_step() {
  platform::window_close(platform::kCurrentWindow);
  if (ledger::use_table(ledger::TableId::kOptions) < 0) return;
  browser::set_record_hook(browser::do_nothing_hook);
  browser::run_record_browser(options_list, options_form, browser::StartScreen::kEdit);
  platform::window_close(platform::kCurrentWindow);
}

}  // namespace entry
