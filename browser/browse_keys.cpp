// The command key filter: the keys that run a command wherever the menu stands, and those
// it passes on to the menu.
#include <utility>

#include "browser/browse_commands.h"
#include "platform/keys.h"

namespace browser {
namespace {

using namespace platform;

// The command key table: letters and their Alt keys, and the paging keys.
struct CommandKey {
  int key;
  int alt;
  Command run;
};

constexpr CommandKey kCommandKeys[] = {
    {'A', kKeyAltA, add_blank_record}, {'B', kKeyAltB, go_bottom_record},
    {'C', kKeyAltC, add_copy_record},  {'D', kKeyAltD, delete_record},
    {'E', kKeyAltE, to_edit_screen},   {'F', kKeyAltF, find_command},
    {'H', kKeyAltH, show_help},        {'M', kKeyAltM, modify_record},
    {'R', kKeyAltR, record_number_command}, {'S', kKeyAltS, choose_ordering},
    {'T', kKeyAltT, go_top_record},    {'U', kKeyAltU, undelete_record},
    {'Z', kKeyAltZ, to_browse_screen}, {kKeyPgUp, 0, page_back},
    {kKeyPgDn, 0, page_forward},       {kRedrawKey, 0, redraw_after_ordering},
};

int to_upper(int key) { return key >= 'a' && key <= 'z' ? key - ('a' - 'A') : key; }

}  // namespace

int take_key(BrowseState& s) {
  if (std::exchange(s.leave_menu, false)) return kKeyEsc;
  int key = std::exchange(s.pending_key, 0);
  if (key == 0) key = s.view->read_key();
  return key >= 1 && key <= 254 ? to_upper(key) : key;
}

CommandResult handle_key(BrowseState& s, int key) {
  const bool on_bar = s.view->bar_reads_keys();
  if (!on_bar && key >= 'A' && key <= 'Z') return CommandResult::kToMenu;  // a pull-down's hot key
  if (key == 'X' || key == kKeyAltX) return CommandResult::kLeave;
  if (key == kKeyUp || key == kKeyDown) {
    if (on_bar) (key == kKeyUp ? previous_record : next_record)(s);
    return CommandResult::kToMenu;
  }
  for (const CommandKey& c : kCommandKeys) {
    if (key == c.key || (c.alt != 0 && key == c.alt)) return c.run(s);
  }
  return CommandResult::kToMenu;
}

}  // namespace browser
