// What the record screens must look like: the menu bar of the browse and edit facility, the
// standard frame of a screen, and the waits for entering and leaving them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"

namespace e2e {

// The bar's items with every item present, on the edit screen (the toggle reads "Browse").
inline const std::vector<std::string> kEditBar = {"Help", "Modify", "Add", "Position",
                                                  "Find", "Browse", "Exit"};
inline const std::vector<std::string> kBrowseBar = {"Help", "Modify", "Add", "Position",
                                                    "Find", "Edit  ", "Exit"};
// Where they start: column 1, then each after the one before, three blanks apart.
std::vector<int> bar_columns(const std::vector<std::string>& items);

// Row 0: blank in 0x1E, each item in 0x0E, the highlighted one in 0x70.
void put_menu_bar(ScreenModel* model, const std::vector<std::string>& items, int highlighted = 0);

// A window with the standard double border in 0x07 on its outer rectangle, its title centred
// on the top border in title_attr and its inner area blank in 0x1E.
void put_frame(ScreenModel* model, int top, int left, int bottom, int right, std::string_view title,
               int title_attr = 0x07);
// The frame lines of a window whose inner area starts at (top + 1, left + 1), at the fixed
// clock of start_varnholt (1 February 2026, 09:05:03).
void put_date_time_line(ScreenModel* model, int top, int left);
void put_memory_line(ScreenModel* model, int top, int left);  // a million bytes or more free
void put_date_line(ScreenModel* model, int top, int left);

// Presses the main-menu entry's hot key and Enter, and waits for the facility's bar.
testing::AssertionResult enter_from_main_menu(Terminal& term, char entry);
// Presses the keys in turn, then waits for the screen to settle.
testing::AssertionResult press_and_settle(Terminal& term, std::initializer_list<std::string_view> keys);
// Leaves the facility with X and waits for the main menu.
testing::AssertionResult leave_to_main_menu(Terminal& term);

}  // namespace e2e
