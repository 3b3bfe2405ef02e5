// Driving the real program through a step whose boxes cannot be known beforehand (a full
// disk, a damaged ledger): every error box that comes is noted and answered, Pack's closing
// box too, until the screen the step ends on is up.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {

// An error box that came up: its code and its first extra line (the file or field it names).
struct SeenBox {
  int code;
  std::string name;
};
// "160 NAMES1.DBF; 120 CBA4.NDX; "
std::string describe(const std::vector<SeenBox>& boxes);

bool error_box_up(const Terminal& t);
bool facility_up(const Terminal& t);  // the facility's bar, no error box over it
bool menu_up(const Terminal& t);      // the main menu, no error box over it

// Waits for the screen to settle, answers each error box (Enter; noted in *boxes) and Pack's
// closing box (Space), until `done` holds. Fails on any other screen, with a dump.
testing::AssertionResult see_through(Terminal& t, const std::function<bool(const Terminal&)>& done,
                                     std::vector<SeenBox>* boxes);

testing::AssertionResult press_each(Terminal& t, std::initializer_list<std::string_view> keys);

// From the main menu into the facility of entry (its boxes answered), the keys there (boxes
// answered until the facility's screen is back), then X and back to the main menu.
testing::AssertionResult facility_step(Terminal& t, std::string_view entry,
                                       std::initializer_list<std::string_view> keys, std::vector<SeenBox>* boxes);
// A main-menu entry that runs to its end by itself (Pack, Reindex), back to the main menu.
testing::AssertionResult menu_step(Terminal& t, std::string_view entry, std::vector<SeenBox>* boxes);

// Esc in the main menu, then every error box that closing the tables brings (a write that
// fails as they close) answered and noted, until the program has ended.
testing::AssertionResult leave_program(Terminal& t, std::vector<SeenBox>* boxes);

}  // namespace e2e
