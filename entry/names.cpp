// The names screens and main-menu entry 1, which runs them on NAMES1 in NAM1 order.
#include "entry/names.h"

#include "browser/record_browser.h"
#include "browser/record_form.h"
#include "core/backdrop.h"
#include "core/frame.h"
#include "entry/actions.h"
#include "ledger/ledger.h"

namespace entry {
namespace {

using browser::FormItem;
using browser::ListColumn;
using namespace ledger;

constexpr ListColumn kListColumns[] = {
    {"Allnames ", 1, &ALLNAMES, 1},
    {"CB ", 20, &CASHB_NO, 20},
    {"Nom", 23, &NOMINAL_NO, 23},
};

constexpr FormItem kFormItems[] = {
    {5, "Allnames ", 1, &ALLNAMES, 20},
    {7, "Cashbook No", 1, &CASHB_NO, 20},
    {9, "Nominal No", 1, &NOMINAL_NO, 20},
};

}  // namespace

int names_browse_screen() { return browser::paint_list(core::kNamesBrowseFrame, kListColumns); }
int names_edit_form() { return browser::paint_form(core::kNamesEditFrame, {kFormItems}); }

void names() {
  // The menu window is down already; only the names screens stand on the screen.
  if (ledger::use_table(ledger::TableId::kNames) < 0) return;
  dbase::select_index(ledger::NAM1);
  core::close_backdrop();
  browser::set_record_hook(browser::do_nothing_hook);
  browser::run_record_browser(names_browse_screen, names_edit_form, browser::StartScreen::kEdit);
}

}  // namespace entry
