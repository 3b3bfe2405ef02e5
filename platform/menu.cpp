#include "platform/menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/colours.h"
#include "platform/keys.h"
#include "platform/menu_internal.h"
#include "platform/menu_layout.h"
#include "platform/menu_state.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace platform {
namespace {

constexpr int kMessageRow = 24;
constexpr int kMessageCol = 0;
constexpr int kContinue = -100;  // internal: the run goes on

using detail::Menu;
using detail::MenuEntry;

// How a run was started: on its own, or as a pull-down of another menu.
struct RunContext {
  bool as_pulldown = false;
  bool in_bar = false;  // somewhere below a bar: sideways keys end the pull-down
  bool has_rect = false;
  WindowRect rect{};
};

MenuKeyFilter g_filter = nullptr;
std::vector<int> g_running;

Menu* find(int m) { return detail::find_menu(m); }

bool pulldown_style(const Menu& menu, const RunContext& ctx) {
  return menu.pulldown.value_or(menu.horizontal || ctx.as_pulldown);
}

int longest_text(const Menu& menu) {
  int longest = 0;
  for (const MenuEntry& e : menu.entries) longest = std::max<int>(longest, e.text.size());
  return longest;
}

std::vector<int> bar_columns(const Menu& menu) {
  std::vector<int> lengths;
  for (const MenuEntry& e : menu.entries) lengths.push_back(static_cast<int>(e.text.size()));
  return menu_bar_columns(menu.col, menu.gap, lengths);
}

WindowRect rect_for(const Menu& menu, const RunContext& ctx) {
  if (ctx.has_rect) return ctx.rect;
  if (menu.horizontal) return WindowRect{menu.row, 0, menu.row, kScreenCols - 1};
  return menu_vertical_rect(menu.row, menu.col, static_cast<int>(menu.entries.size()),
                            longest_text(menu), menu.has_border);
}

void configure_state(Menu& menu, const RunContext& ctx) {
  MenuState& s = menu.state;
  s.set_orientation(menu.horizontal ? MenuOrientation::kHorizontal : MenuOrientation::kVertical);
  s.set_hot_key_chooses(pulldown_style(menu, ctx));
  s.set_sideways_leaves(!menu.horizontal && ctx.in_bar);
  if (menu.exit_keys) s.set_exit_keys(*menu.exit_keys);
  else if (menu.horizontal) s.set_exit_keys({});
  else s.set_exit_keys({kKeyEsc, kKeyCtrlC});
}

// (Re)creates the menu's window when it has none or stands elsewhere now.
void ensure_window(Menu& menu, const WindowRect& rect, const RunContext& ctx) {
  if (menu.window != kNoWindow && window_outer_rect(menu.window, nullptr) && menu.rect == rect)
    return;
  if (menu.window != kNoWindow) window_close(menu.window);
  menu.window = window_define(rect.top, rect.left, rect.bottom, rect.right);
  menu.rect = rect;
  window_colour(menu.window_attr);
  if (menu.has_border) window_border(menu.border, menu.border_attr);
  else if (ctx.as_pulldown && !menu.horizontal) window_border(kBorderSingle, kColourBorder);
  if (menu.has_title) window_title(0, -1, menu.title, menu.title_attr);
}

// Rows and columns the menu's window takes for its border (0 or 1).
int inset_of(const Menu& menu) {
  const int height = menu.rect.bottom - menu.rect.top + 1;
  const int inner = window_inner_height(menu.window);
  return inner >= 0 && inner < height ? 1 : 0;
}

// Where the hot key's letter stands in the text, or -1.
int hot_position(const MenuEntry& e) {
  for (std::size_t i = 0; i < e.text.size(); ++i)
    if (hot_key_matches(e.hot_key, static_cast<unsigned char>(e.text[i]))) return static_cast<int>(i);
  return -1;
}

void draw_entry(const Menu& menu, int i, int row, int col, bool pulldown) {
  const MenuEntry& e = menu.entries[i];
  const int attr = i == menu.state.current() ? menu.highlight_attr : menu.item_attr;
  window_write_attr(row, col, e.text, attr);
  const int pos = pulldown ? hot_position(e) : -1;
  if (pos >= 0) window_write_attr(row, col + pos, e.text.substr(pos, 1), attr | kAttrBright);
}

void draw_entries(Menu& menu, bool pulldown) {
  const int rows = window_inner_height(menu.window);
  const int width = window_inner_width(menu.window);
  const std::string blanks(std::max(width, 0), ' ');
  if (menu.horizontal) {
    window_write_attr(0, 0, blanks, menu.window_attr);
    const std::vector<int> cols = bar_columns(menu);
    const int inset = inset_of(menu);
    for (int i = 0; i < static_cast<int>(menu.entries.size()); ++i)
      draw_entry(menu, i, 0, cols[i] - menu.rect.left - inset, pulldown);
    return;
  }
  menu.state.set_page_rows(rows);
  for (int r = 0; r < rows; ++r) {
    window_write_attr(r, 0, blanks, menu.window_attr);
    const int i = menu.state.top() + r;
    if (i < static_cast<int>(menu.entries.size())) draw_entry(menu, i, r, 1, pulldown);
  }
}

void show_message(Menu& menu) {
  const int cur = menu.state.current();
  std::string text;
  if (cur >= 0 && menu.entries[cur].has_message) text = menu.entries[cur].message;
  if (text.empty() && menu.message_len == 0) return;
  const int shown = static_cast<int>(text.size());
  if (shown < menu.message_len) text.resize(menu.message_len, ' ');
  screen_write(kMessageRow, kMessageCol, text, kColourMessageLine);
  menu.message_len = shown;
}

void show(Menu& menu, const RunContext& ctx) {
  ensure_window(menu, rect_for(menu, ctx), ctx);
  window_activate(menu.window);
  draw_entries(menu, pulldown_style(menu, ctx));
  show_message(menu);
}

bool sideways_key(int key) {
  return key == kKeyLeft || key == kKeyRight || key == kKeyCtrlS || key == kKeyCtrlD;
}

int run_menu(int handle, const RunContext& ctx);

// Opens entry's sub-menu as a pull-down of `parent` and acts on how it ended.
int open_submenu(int parent, int entry, int sub, const RunContext& ctx) {
  Menu* p = find(parent);
  Menu* s = find(sub);
  RunContext sc;
  sc.as_pulldown = true;
  sc.in_bar = p->horizontal || ctx.in_bar;
  sc.has_rect = true;
  const int n = static_cast<int>(s->entries.size());
  const int longest = longest_text(*s);
  if (p->horizontal) {
    sc.rect = pulldown_below(p->rect.top, bar_columns(*p)[entry], n, longest);
    s->state.set_current(0);  // a bar's pull-down opens on its first entry
  } else {
    const int row = p->rect.top + inset_of(*p) + entry - p->state.top();
    sc.rect = pulldown_beside(p->rect, row, n, longest);
  }
  const int result = run_menu(sub, sc);
  int key = kKeyEsc;
  if (Menu* s2 = find(sub)) {
    key = s2->last_key;
    menu_hide(sub);
  }
  p = find(parent);
  if (!p) return kMenuLeft;
  if (result >= 0) {
    p->last_key = kKeyEnter;
    return entry;
  }
  if (key != kKeyEsc && p->state.is_exit_key(key)) {
    p->last_key = key;
    return kMenuLeft;
  }
  if (sideways_key(key)) {
    if (p->horizontal) {
      if (key == kKeyLeft || key == kKeyCtrlS) p->state.prev();
      else p->state.next();
    } else if (ctx.in_bar) {
      p->last_key = key;
      return kMenuLeft;
    }
  }
  return kContinue;
}

// The highlighted entry was chosen.
int choose(int handle, const RunContext& ctx) {
  Menu* menu = find(handle);
  const int entry = menu->state.current();
  const MenuEntry e = menu->entries[entry];  // a copy: the action may change the menu
  if (e.submenu >= 0 && find(e.submenu) && e.submenu != handle)
    return open_submenu(handle, entry, e.submenu, ctx);
  if (!e.action) return entry;
  const bool stay = pulldown_style(*menu, ctx);
  e.action();
  menu = find(handle);
  if (!menu) return entry;
  return stay ? kContinue : entry;
}

int run_loop(int handle, const RunContext& ctx) {
  for (;;) {
    Menu* menu = find(handle);
    if (!menu) return kMenuLeft;
    show(*menu, ctx);
    const int key = g_filter ? g_filter() : read_key();
    menu = find(handle);
    if (!menu) return kMenuLeft;
    if (key == 0) continue;
    switch (menu->state.handle_key(key)) {
      case MenuOutcome::kNone:
      case MenuOutcome::kMoved:
        break;
      case MenuOutcome::kLeave:
      case MenuOutcome::kSideways:
        menu->last_key = key;
        return kMenuLeft;
      case MenuOutcome::kChoose: {
        menu->last_key = key;
        const int r = choose(handle, ctx);
        if (r != kContinue) return r;
        break;
      }
    }
  }
}

int run_menu(int handle, const RunContext& ctx) {
  Menu* menu = find(handle);
  if (!menu) return kErrNoMenu;
  configure_state(*menu, ctx);
  g_running.push_back(handle);
  const int result = run_loop(handle, ctx);
  g_running.pop_back();
  return result;
}

}  // namespace

int menu_run(int m) { return run_menu(m, RunContext{}); }

int menu_last_key(int m) {
  Menu* menu = find(m);
  return menu ? menu->last_key : kErrNoMenu;
}

int menu_window(int m) {
  Menu* menu = find(m);
  return menu ? menu->window : kErrNoMenu;
}

int menu_hide(int m) {
  Menu* menu = find(m);
  if (!menu) return kErrNoMenu;
  if (menu->window != kNoWindow) window_deactivate(menu->window);
  return 0;
}

int menu_redraw(int m) {
  Menu* menu = find(m);
  if (!menu) return kErrNoMenu;
  if (menu->window == kNoWindow || !window_is_shown(menu->window)) return 0;
  const int previous = window_select(menu->window);
  draw_entries(*menu, pulldown_style(*menu, RunContext{}));
  if (previous >= 0) window_select(previous);
  return 0;
}

void menu_set_key_filter(MenuKeyFilter filter) { g_filter = filter; }

int menu_running() { return g_running.empty() ? -1 : g_running.back(); }

}  // namespace platform
