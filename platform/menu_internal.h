// Private to platform/: the menu records shared by menu.cpp (running and drawing) and
// menu_build.cpp (building).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/colours.h"
#include "platform/menu.h"
#include "platform/menu_state.h"
#include "platform/window.h"

namespace platform::detail {

struct MenuEntry {
  std::string text;
  int hot_key = 0;
  bool has_message = false;
  std::string message;
  MenuAction action = nullptr;
  int value = 0;
  int submenu = -1;
};

struct Menu {
  std::vector<MenuEntry> entries;
  MenuState state;
  bool horizontal = false;
  int row = 0;
  int col = 0;
  int gap = 3;
  bool has_border = false;
  std::string border;
  int border_attr = kColourBorder;
  bool has_title = false;
  std::string title;
  int title_attr = kColourTitle;
  int item_attr = kColourMenuItem;
  int highlight_attr = kColourHighlight;
  int window_attr = kColourWindow;
  std::optional<bool> pulldown;
  std::optional<std::vector<int>> exit_keys;
  int window = kNoWindow;
  WindowRect rect{};
  int last_key = 0;
  int message_len = 0;  // length of the message this menu showed last
};

// Every menu by handle; std::map keeps a Menu's address while others come and go.
std::map<int, Menu>& menus();
Menu* find_menu(int m);

}  // namespace platform::detail
