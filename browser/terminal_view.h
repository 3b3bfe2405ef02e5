// Private to browser/: the facility on the terminal. TerminalView draws what the commands
// ask for with the window layer, reads the entry fields and runs the dialogs and the menus;
// TerminalRun is one run on it.
#pragma once

#include "browser/browse_menu.h"
#include "browser/browse_state.h"
#include "platform/window.h"

namespace browser {

class TerminalView final : public BrowseView {
 public:
  void open_menus(BrowseState& s) { menus_ = browser::open_menus(s); }
  void close_menus() { browser::close_menus(menus_); }
  int bar() const { return menus_.bar; }

  int read_key() override;
  bool bar_reads_keys() override;
  ScreenShape open_screen(Painter painter, ScreenMode mode) override;
  void close_screen() override;
  void show_toggle_text(const char* text) override;
  void activate_screen() override;
  void paint_line(int row) override;
  void place_cursor(int row, int column) override;
  void hide_pulldown() override;
  int read_line(int row) override;
  void run_record_hook(int row) override;
  void help_box() override;
  DialogResult record_number_dialog(long current, bool no_record) override;
  DialogResult find_dialog() override;
  CommandResult run_ordering_menu() override;

 private:
  int window_ = platform::kNoWindow;  // the record screen, built by the painter of mode_
  ScreenMode mode_ = ScreenMode::kEdit;
  int mark_column_ = 0;  // left of the first field, or 0 when that field starts there
  BrowseMenus menus_;
};

// A run without its menu loop: the constructor clears the screen, starts the run
// (start_run), builds the menus and installs the command key filter; the destructor closes
// what the run opened and clears the screen. run_record_browser runs the bar between them;
// the benchmark calls the commands (browse_commands.h) on state() instead.
class TerminalRun {
 public:
  TerminalRun(Painter browse, Painter edit, StartScreen start);
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  BrowseState& state() { return state_; }
  void run_bar();  // until the user leaves

 private:
  TerminalView view_;
  BrowseState state_;
};

}  // namespace browser
