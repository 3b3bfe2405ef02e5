/*
 * Drives varnholt through whole steps from the main menu, gathering the error boxes that come up
 * on the way. The steps press their keys and hand over to one loop, which closes each box until
 * the screen the step should end on stands. Boxes are appended to the caller's list in the order
 * shown, so one list can run through several steps. Every step but the last expects to start at
 * the main menu.
 */
#include "tests/e2e/step_driver.h"

#include <cstdlib>

#include "tests/e2e/expected_screens.h"

namespace e2e {
namespace {

const std::string kPackBox = "Press a key to continue...!";

}  // namespace

// Gives "120 NAM2.NDX; " for one box of code 120, and an empty string for none.
std::string describe(const std::vector<SeenBox>& boxes) {
  std::string out;
  for (const SeenBox& b : boxes) out += std::to_string(b.code) + " " + b.name + "; ";
  return out;
}

bool error_box_up(const Terminal& t) { return t.text(1, 10, 13) == "Error Number:"; }
// An error box leaves row 0 readable, so the box has to be ruled out first.
bool facility_up(const Terminal& t) { return !error_box_up(t) && t.text(0, 1, 4) == "Help"; }
bool menu_up(const Terminal& t) {
  return !error_box_up(t) && t.text(kMenuTopRow, kMenuTitleCol, static_cast<int>(kMenuTitle.size())) == kMenuTitle;
}

// Each round waits for a still screen, then deals with one box. Error boxes are tested before
// `done`, and the count of 60 keeps a box that returns endlessly from hanging the test.
testing::AssertionResult see_through(Terminal& t, const std::function<bool(const Terminal&)>& done,
                                     std::vector<SeenBox>* boxes) {
  for (int i = 0; i < 60; ++i) {
    if (auto settled = t.wait_stable(); !settled) return settled;
    if (error_box_up(t)) {
      std::string name = t.text(4, 10, 40);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      // The label fills columns 10 to 22, so the code is read from column 23; atoi skips leading
      // blanks.
      boxes->push_back({std::atoi(t.text(1, 23, 7).c_str()), name});
      if (auto pressed = t.press("Enter"); !pressed) return pressed;
      continue;
    }
    if (done(t)) return testing::AssertionSuccess();
    if (t.find(kPackBox)) {
      if (auto pressed = t.press("Space"); !pressed) return pressed;
      continue;
    }
    return testing::AssertionFailure() << "neither the end of the step nor a box:\n" << t.dump();
  }
  return testing::AssertionFailure() << "more boxes than a step can show:\n" << t.dump();
}

testing::AssertionResult press_each(Terminal& t, std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys)
    if (auto pressed = t.press(k); !pressed) return pressed;
  return testing::AssertionSuccess();
}

testing::AssertionResult facility_step(Terminal& t, std::string_view entry,
                                       std::initializer_list<std::string_view> keys, std::vector<SeenBox>* boxes) {
  if (auto r = press_each(t, {entry, "Enter"}); !r) return r;
  const auto facility_or_menu = [](const Terminal& term) { return facility_up(term) || menu_up(term); };
  if (auto r = see_through(t, facility_or_menu, boxes); !r) return r;
  // Counts as success with `keys` unpressed; the caller learns of it from `boxes`.
  if (menu_up(t)) return testing::AssertionSuccess();  // the entry could not open its table
  if (auto r = press_each(t, keys); !r) return r;
  if (auto r = see_through(t, facility_up, boxes); !r) return r;
  if (auto r = t.press("X"); !r) return r;
  return see_through(t, menu_up, boxes);
}

testing::AssertionResult menu_step(Terminal& t, std::string_view entry, std::vector<SeenBox>* boxes) {
  if (auto r = press_each(t, {entry, "Enter"}); !r) return r;
  return see_through(t, menu_up, boxes);
}

testing::AssertionResult leave_program(Terminal& t, std::vector<SeenBox>* boxes) {
  if (auto pressed = t.press("Esc"); !pressed) return pressed;
  for (int i = 0; i < 20; ++i) {
    if (auto r = t.wait_until([&] { return !t.running() || error_box_up(t); }, "the end or an error box"); !r)
      return r;
    if (!t.running()) return t.wait_exit();
    if (auto settled = t.wait_stable(); !settled) return settled;
    // The box went while the screen settled, so look again.
    if (!error_box_up(t)) continue;
    std::string name = t.text(4, 10, 40);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    boxes->push_back({std::atoi(t.text(1, 23, 7).c_str()), name});
    if (auto pressed = t.press("Enter"); !pressed) return pressed;
  }
  return testing::AssertionFailure() << "the program did not end:\n" << t.dump();
}

}  // namespace e2e
