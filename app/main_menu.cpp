#include "app/main_menu.h"

#include "app/actions.h"
#include "browser/cashbook_screens.h"
#include "core/backdrop.h"
#include "entry/actions.h"
#include "entry/options.h"
#include "ledger/audit_log.h"
#include "platform/colours.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "reports/reports_menu.h"

namespace app {
namespace {

// Entry 9: every report the reports menu runs starts with the options step of the entry
// screens.
void reports_menu() { reports::reports_menu(entry::options_step); }

struct MenuRow {
  const char* text;
  int hot_key;  // 0 for a line that can never be highlighted or chosen
  const char* message;
  void (*action)();
};

// The main menu, top to bottom. Entry texts are padded to 35 characters as they stand.
constexpr MenuRow kRows[] = {
    {"Use cursor keys and press enter    ", 0, nullptr, nullptr},
    {"", 0, nullptr, nullptr},
    {"Enter or Browse:-", 0, nullptr, nullptr},
    {"0 Browse Cashbook                  ", '0', nullptr, entry::browse_cashbook},
    {"1 Names                            ", '1', nullptr, entry::names},
    {"2 Cashbook                         ", '2', nullptr, entry::cashbook_entry},
    {"3 Cashbook >> NON VAT              ", '3', "The Reports include VAT but should be nil values", entry::cashbook_non_vat},
    {"4 Cashbook -- Gross amounts        ", '4', "Calculates Net & VAT", entry::cashbook_gross},
    {"5 Cashbook -- Net  amounts         ", '5', "Calculates Net VAT", entry::cashbook_net},
    {"6 Multiple Cashbook Analysis Entry ", '6', nullptr, entry::multiple_analysis},
    {"7 Reconcile Cashbook               ", '7', nullptr, browser::reconcile_cashbook},
    {"8 Options & Setup VAT etc          ", '8', "Modify option before reviewing reports", entry::options_setup},
    {"", 0, nullptr, nullptr},
    {"9 Reports Menu                     ", '9', nullptr, reports_menu},
    {"", 0, nullptr, nullptr},
    {"Other:-", 0, nullptr, nullptr},
    {"P Pack items awaiting deletion     ", 'P', "AWAYS backup data before using.Program deletes entries", pack_tables},
    {"R Reindex Options,Cashbook & Names ", 'R', "Please wait a few minutes .Depends on number of entries", reindex_tables},
    {"Q Quit                             ", 'Q', "......................Remember to make a backup copy of your data today!", quit},
};

int build_menu() {
  const int m = platform::menu_create();
  for (const MenuRow& row : kRows) {
    if (row.hot_key == 0) {
      platform::menu_add_line(m, row.text);
      continue;
    }
    const int entry = platform::menu_add_item(m, row.text, row.hot_key);
    if (row.message) platform::menu_item_message(m, entry, row.message);
  }
  platform::menu_layout_vertical(m, 1, 20);
  platform::menu_border(m, platform::kBorderDoubleTop, platform::kColourBorder);
  platform::menu_title(m, " Varnholt v6e ", platform::kColourTitle);
  return m;
}

}  // namespace

void run_main_menu() {
  for (;;) {
    core::close_backdrop();
    platform::window_clear(-1);
    platform::window_set_cursor(-1, -1);
    core::open_backdrop();
    const int m = build_menu();
    const int chosen = platform::menu_run(m);
    if (chosen < 0 || chosen >= static_cast<int>(std::size(kRows)) || !kRows[chosen].action) {
      return;  // Esc or Ctrl-C: the screen stays as it is
    }
    platform::menu_close(m);  // the backdrop shows again where the menu was
    // The audit trail names the entry whose screen made each change ("varnholt entry 4").
    const char key = static_cast<char>(kRows[chosen].hot_key);
    if (key != 'Q') ledger::set_audit_actor(std::string("varnholt entry ") + key);
    kRows[chosen].action();
    ledger::set_audit_actor("varnholt");
    // The window the action's screen left current goes; the backdrop goes at the rebuild.
    const int current = platform::window_current();
    if (current != platform::kNoWindow && current != core::backdrop_window()) {
      platform::window_close(current);
    }
  }
}

}  // namespace app
