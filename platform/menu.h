// Menus: vertical menus (the main and reports menus, pull-downs) and horizontal pull-down
// bars, drawn in windows and run until the user chooses or leaves.
//
// A menu is referred to by an int handle from menu_create; the menu layer owns it and its
// window until menu_close. Its entries are numbered from 0 in the order added. An entry has
// a text, is selectable or a not-selectable line, and may have a hot key, a message (shown
// on the message line while it is highlighted), an action (a function without arguments),
// a value (any int, for the caller) and a sub-menu (another menu, opened as a pull-down).
// The highlight logic is MenuState (menu_state.h); this layer draws and reads keys.
//
// Building and running the main menu, for example:
//
//   int m = menu_create();
//   menu_add_line(m, "Use cursor keys and press enter    ");
//   int e = menu_add_item(m, "0 Browse Cashbook                  ", '0');
//   menu_item_action(m, e, browse_cashbook);
//   ...
//   menu_item_message(m, q, "......Remember to make a backup copy of your data today!");
//   menu_layout_vertical(m, 1, 20);
//   menu_border(m, kBorderDoubleTop, kColourBorder);
//   menu_title(m, " Varnholt v6e ", kColourTitle);
//   int chosen = menu_run(m);   // entry index after its action has run, or kMenuLeft
//   menu_close(m);
//
// Running (menu_run). Before each key is read the menu shows its window on top (activating
// it again if it was taken down meanwhile), draws every entry and writes the highlighted
// entry's message on the message line. Keys come from the installed key filter, or from
// read_key when none is installed. Then, by MenuState::handle_key:
//   - a move redraws;
//   - an exit key (Esc and Ctrl-C for a vertical menu; none for a bar unless given) ends
//     the run: menu_run returns kMenuLeft and menu_last_key says which key it was;
//   - Enter (or a choosing hot key) on an entry with a sub-menu opens it as a pull-down
//     (see below); on an entry with an action calls the action, then either returns the
//     entry's index (a plain menu: the caller rebuilds it) or goes on (pull-down style);
//     on an entry with neither returns its index.
// The window stays on the screen and current when menu_run returns; an action runs with the
// menu's window current, and may close it (menu_run then returns at once). A menu keeps its
// highlight from one run to the next (menu_set_current moves it), except that a pull-down
// opened from a bar always opens on its first entry.
//
// Vertical layout (menu_layout_vertical): the window's corner is at (row, col); its inner
// width is the longest entry + 2 and its inner height the number of entries (as many as fit
// below row). Entries are drawn from inner column 1, each over its own text length, in the
// item colour (kColourMenuItem), the highlighted one in kColourHighlight; the rest of each
// row keeps the window colour (kColourWindow).
//
// Bar layout (menu_layout_bar): entries on one screen row, the first at first_col and each
// next one at the previous start + its length + gap; the bar's window is the whole row,
// without border. Left/Right (Ctrl-S/Ctrl-D) move with wrap-around, Home/End go to the ends,
// Enter chooses; Esc does nothing.
//
// Pull-downs. A sub-menu opened from a bar entry is laid out below it: its box's top edge
// on the row under the bar, its left edge one column left of the entry (single-line box in
// kColourBorder unless the sub-menu has a border of its own). One opened from a vertical
// menu's entry is laid out beside it, to the right (or left when there is no room). While
// open it is run like any menu, in pull-down style; when it ends its window is taken down
// and:
//   - an exit key of the opening menu (Ctrl-C for the browse bar) ends that menu too;
//   - Left/Right/Ctrl-S/Ctrl-D end every pull-down up to the bar, which moves its highlight
//     without opening the neighbour;
//   - Esc returns to the opening menu;
//   - a choice without action ends the opening menu too, which returns its own entry index
//     (menu_current of the sub-menu tells which entry was chosen).
// Pull-down style (the default for bars and sub-menus; menu_pulldown_style sets it for any
// menu): a hot key chooses its entry at once, the run goes on after an action, and the
// hot-key letter is drawn with the bright bit added to its entry's colour.
//
// Message line: row 24, column 0, kColourMessageLine; each message is padded with blanks to
// the length of the one this menu showed before it, so nothing of an earlier message stays.
// A menu that has shown no message and has none to show leaves the row alone.
//
// Status codes: 0 or a handle/index for success, negative for failure.
#pragma once

#include <initializer_list>
#include <string_view>

namespace platform {

using MenuAction = void (*)();

// The source of keys for every running menu while installed: it returns the key for the menu
// to process, or 0 when it has dealt with the key itself (the menu then redraws and asks
// again). It is the filter's job to read the key (read_key), so it may also hand the menu a
// key of its own without reading one.
using MenuKeyFilter = int (*)();

constexpr int kMenuLeft = -1;        // menu_run: left without a choice
constexpr int kErrNoMenu = -20;      // the handle names no menu
constexpr int kErrNoEntry = -21;     // the entry index is out of range
constexpr int kHotKeyFirstChar = -1; // menu_add_item: the text's first character is the hot key

int menu_create();
// Frees the menu and closes its window. Sub-menus are separate menus, closed separately.
int menu_close(int m);

// Appends a selectable entry with a hot key (0: none; kHotKeyFirstChar). Returns its index.
int menu_add_item(int m, std::string_view text, int hot_key);
// Appends a not-selectable line. Returns its index.
int menu_add_line(int m, std::string_view text);

int menu_item_message(int m, int entry, std::string_view message);
int menu_item_action(int m, int entry, MenuAction action);
int menu_item_value(int m, int entry, int value);
int menu_item_submenu(int m, int entry, int submenu);
int menu_item_text(int m, int entry, std::string_view text);  // changes the entry's text
int menu_get_value(int m, int entry);                          // its value, or a status

int menu_layout_vertical(int m, int row, int col);
int menu_layout_bar(int m, int row, int first_col, int gap);
int menu_border(int m, std::string_view chars, int attr);  // eight chars as window_border
int menu_title(int m, std::string_view text, int attr);    // centred on the top border row
int menu_colours(int m, int item_attr, int highlight_attr, int window_attr);
int menu_pulldown_style(int m, bool on);
// Replaces the menu's exit keys.
int menu_exit_keys(int m, std::initializer_list<int> keys);

int menu_set_current(int m, int entry);  // highlights entry (or the next selectable one)
int menu_current(int m);                 // the highlighted entry, or a status

// Runs the menu (see above). Returns the chosen entry's index or kMenuLeft.
int menu_run(int m);
int menu_last_key(int m);  // the key that ended the last run
int menu_window(int m);    // the menu's window (kNoWindow before its first run)
int menu_hide(int m);      // takes the menu's window off the screen
// Draws the menu's entries again now, if its window is on the screen (a bar whose item text
// changed while one of its pull-downs runs); the current window stays current.
int menu_redraw(int m);

// Installs the key filter for all menus (nullptr removes it).
void menu_set_key_filter(MenuKeyFilter filter);
// The innermost menu now running, or -1.
int menu_running();

}  // namespace platform
