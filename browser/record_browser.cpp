// The facility's entry point: a run on the terminal, and the hooks of the following runs.
#include "browser/record_browser.h"

#include "browser/browse_commands.h"
#include "browser/terminal_view.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace browser {

namespace {
RecordHook g_hook = nullptr;
AbandonHook g_abandon_hook = nullptr;
}  // namespace

void set_record_hook(RecordHook hook) { g_hook = hook; }
RecordHook record_hook() { return g_hook; }
void do_nothing_hook(int, int) {}
void set_abandon_hook(AbandonHook hook) { g_abandon_hook = hook; }
AbandonHook abandon_hook() { return g_abandon_hook; }

TerminalRun::TerminalRun(Painter browse, Painter edit, StartScreen start) {
  platform::window_clear(-1);
  state_.view = &view_;
  start_run(state_, browse, edit, start);
  view_.open_menus(state_);
}

TerminalRun::~TerminalRun() {
  view_.close_screen();
  view_.close_menus();
  finish_run(state_);
  platform::window_clear(-1);
}

void TerminalRun::run_bar() { platform::menu_run(view_.bar()); }

void run_record_browser(Painter browse, Painter edit, StartScreen start) {
  TerminalRun run(browse, edit, start);
  run.run_bar();
}

}  // namespace browser
