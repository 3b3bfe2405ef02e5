#include <string>

#include "platform/menu.h"
#include "platform/menu_internal.h"

namespace platform {

using detail::find_menu;
using detail::Menu;
using detail::MenuEntry;

namespace {

int g_next_menu = 0;

int add_entry(int m, std::string_view text, bool selectable, int hot_key) {
  Menu* menu = find_menu(m);
  if (!menu) return kErrNoMenu;
  MenuEntry e;
  e.text.assign(text);
  if (hot_key == kHotKeyFirstChar) hot_key = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
  e.hot_key = selectable ? hot_key : 0;
  menu->entries.push_back(e);
  menu->state.add(MenuEntryKind{selectable, e.hot_key});
  return static_cast<int>(menu->entries.size()) - 1;
}

MenuEntry* find_entry(int m, int entry, int* status) {
  Menu* menu = find_menu(m);
  if (!menu) {
    *status = kErrNoMenu;
    return nullptr;
  }
  if (entry < 0 || entry >= static_cast<int>(menu->entries.size())) {
    *status = kErrNoEntry;
    return nullptr;
  }
  *status = 0;
  return &menu->entries[entry];
}

}  // namespace

namespace detail {

std::map<int, Menu>& menus() {
  static std::map<int, Menu> all;
  return all;
}

Menu* find_menu(int m) {
  auto it = menus().find(m);
  return it == menus().end() ? nullptr : &it->second;
}

}  // namespace detail

int menu_create() {
  const int handle = g_next_menu++;
  detail::menus()[handle];
  return handle;
}

int menu_close(int m) {
  Menu* menu = find_menu(m);
  if (!menu) return kErrNoMenu;
  if (menu->window != kNoWindow) window_close(menu->window);
  detail::menus().erase(m);
  return 0;
}

int menu_add_item(int m, std::string_view text, int hot_key) {
  return add_entry(m, text, true, hot_key);
}

int menu_add_line(int m, std::string_view text) { return add_entry(m, text, false, 0); }

int menu_item_message(int m, int entry, std::string_view message) {
  int status;
  if (MenuEntry* e = find_entry(m, entry, &status)) {
    e->has_message = true;
    e->message.assign(message);
  }
  return status;
}

int menu_item_action(int m, int entry, MenuAction action) {
  int status;
  if (MenuEntry* e = find_entry(m, entry, &status)) e->action = action;
  return status;
}

int menu_item_value(int m, int entry, int value) {
  int status;
  if (MenuEntry* e = find_entry(m, entry, &status)) e->value = value;
  return status;
}

int menu_item_submenu(int m, int entry, int submenu) {
  int status;
  if (MenuEntry* e = find_entry(m, entry, &status)) e->submenu = submenu;
  return status;
}

int menu_item_text(int m, int entry, std::string_view text) {
  int status;
  if (MenuEntry* e = find_entry(m, entry, &status)) e->text.assign(text);
  return status;
}

int menu_get_value(int m, int entry) {
  int status;
  const MenuEntry* e = find_entry(m, entry, &status);
  return e ? e->value : status;
}

int menu_layout_vertical(int m, int row, int col) {
  Menu* menu = find_menu(m);
  if (!menu) return kErrNoMenu;
  menu->horizontal = false;
  menu->row = row;
  menu->col = col;
  return 0;
}

int menu_layout_bar(int m, int row, int first_col, int gap) {
  Menu* menu = find_menu(m);
  if (!menu) return kErrNoMenu;
  menu->horizontal = true;
  menu->row = row;
  menu->col = first_col;
  menu->gap = gap;
  return 0;
}

int menu_border(int m, std::string_view chars, int attr) {
  Menu* menu = find_menu(m);
  if (!menu) return kErrNoMenu;
  if (chars.size() != 8) return kErrBadBorder;
  menu->has_border = true;
  menu->border.assign(chars);
  menu->border_attr = attr;
  return 0;
}

int menu_title(int m, std::string_view text, int attr) {
  Menu* menu = find_menu(m);
  if (!menu) return kErrNoMenu;
  menu->has_title = true;
  menu->title.assign(text);
  menu->title_attr = attr;
  return 0;
}

int menu_colours(int m, int item_attr, int highlight_attr, int window_attr) {
  Menu* menu = find_menu(m);
  if (!menu) return kErrNoMenu;
  menu->item_attr = item_attr;
  menu->highlight_attr = highlight_attr;
  menu->window_attr = window_attr;
  return 0;
}

int menu_pulldown_style(int m, bool on) {
  Menu* menu = find_menu(m);
  if (!menu) return kErrNoMenu;
  menu->pulldown = on;
  return 0;
}

int menu_exit_keys(int m, std::initializer_list<int> keys) {
  Menu* menu = find_menu(m);
  if (!menu) return kErrNoMenu;
  menu->exit_keys = std::vector<int>(keys);
  return 0;
}

int menu_set_current(int m, int entry) {
  Menu* menu = find_menu(m);
  if (!menu) return kErrNoMenu;
  return menu->state.set_current(entry);
}

int menu_current(int m) {
  Menu* menu = find_menu(m);
  return menu ? menu->state.current() : kErrNoMenu;
}

}  // namespace platform
