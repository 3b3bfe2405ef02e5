// A terminal that changes its size under varnholt: made too small, it says what is needed and
// takes no key; made large enough again, every cell is drawn again as it stood.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {
namespace {

std::string size_message(int rows, int cols) {
  return "Varnholt needs a terminal of at least 80 columns by 25 rows; this one is " +
         std::to_string(cols) + " by " + std::to_string(rows) + ".";
}

class Resize : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(make_ledger(dir_.path(), {"--demo"})); }

  // Makes the terminal rows x cols and waits for the program to say it is too small.
  testing::AssertionResult shrink(int rows, int cols) {
    const std::size_t from = term_.output().size();
    testing::AssertionResult resized = term_.resize(rows, cols);
    if (!resized) return resized;
    const std::string message = size_message(rows, cols);
    return term_.wait_until([&] { return term_.output().find(message, from) != std::string::npos; },
                            "the message for " + std::to_string(rows) + " by " + std::to_string(cols));
  }

  // Gives the terminal its 25x80 back and waits until `screen` stands on it again.
  testing::AssertionResult restore(const ScreenModel& screen) {
    testing::AssertionResult resized = term_.resize(kRows, kCols);
    if (!resized) return resized;
    testing::AssertionResult drawn =
        term_.wait_until([&] { return screen_matches(term_, screen); }, "the screen drawn again");
    if (!drawn) return drawn << screen_matches(term_, screen).message();
    return term_.wait_stable();
  }

  TempDir dir_;
  Terminal term_;
};

TEST_F(Resize, TooSmallAndBackDrawsTheMenuWholeAndKeysGoOn) {
  ASSERT_TRUE(start_varnholt(term_, dir_.path()));
  ASSERT_TRUE(term_.press("4"));
  ASSERT_TRUE(term_.wait_text_at(kMessageRow, 0, menu_message_of('4')));
  ASSERT_TRUE(term_.wait_stable());
  const ScreenModel menu = snapshot(term_);
  ASSERT_TRUE(shrink(20, 60));
  ASSERT_TRUE(restore(menu));
  // The menu answers its keys as before.
  ASSERT_TRUE(term_.press("Home"));
  ASSERT_TRUE(term_.wait_until([&] { return highlighted_row(term_) == kEntry0Row; },
                               "entry 0 highlighted"));
  ASSERT_TRUE(term_.press("Esc"));
  ASSERT_TRUE(term_.wait_exit());
  EXPECT_EQ(term_.exit_status(), ExitStatus::exited(0));
}

// Keys typed while the screen cannot be seen are not carried out: End and Enter would quit.
TEST_F(Resize, KeysTypedWhileTooSmallAreThrownAway) {
  ASSERT_TRUE(start_varnholt(term_, dir_.path()));
  const ScreenModel menu = snapshot(term_);
  ASSERT_TRUE(shrink(24, 80));
  ASSERT_TRUE(term_.press_keys({"End", "Enter", "9"}));
  ASSERT_TRUE(term_.wait_stable());
  ASSERT_TRUE(term_.running());
  ASSERT_TRUE(restore(menu));
  EXPECT_TRUE(main_menu_shown(term_));
}

// The box of Pack and an error box stand whole again over what they cover.
TEST_F(Resize, BoxesAreDrawnAgainWhole) {
  ASSERT_EQ(std::filesystem::remove(dir_.file("NAM2.NDX")), true);
  ASSERT_TRUE(term_.start(Launch(varnholt_path()).in(dir_.path()).at("2026-02-01 09:05:03")));
  ASSERT_TRUE(wait_error_box(term_, "NAM2.NDX"));
  const ScreenModel error_box = snapshot(term_);
  ASSERT_TRUE(shrink(25, 79));
  ASSERT_TRUE(restore(error_box));
  EXPECT_TRUE(error_box_shown(term_, 120, "Opening File", {"NAM2.NDX"}));
  ASSERT_TRUE(term_.press("Space"));
  ASSERT_TRUE(wait_main_menu(term_));

  ASSERT_TRUE(term_.press_keys({"p", "Enter"}));
  ASSERT_TRUE(wait_error_box(term_, "NAM2.NDX"));  // Pack opens the names' indexes again
  ASSERT_TRUE(term_.press("Space"));
  // Without NAM2 the names are not packed, and a box says so first.
  ASSERT_TRUE(term_.wait_text("NAMES1.DBF has not been packed: its index NAM2.NDX"));
  ASSERT_TRUE(term_.press("Space"));
  ASSERT_TRUE(term_.wait_text("Press a key to continue...!"));
  ASSERT_TRUE(term_.wait_stable());
  const ScreenModel pack_box = snapshot(term_);
  ASSERT_TRUE(shrink(10, 40));
  ASSERT_TRUE(restore(pack_box));
  ASSERT_TRUE(term_.press("Space"));
  ASSERT_TRUE(wait_main_menu(term_));
  EXPECT_TRUE(main_menu_shown(term_));
}

// Larger sizes, smaller ones, and changes faster than the program can draw, with keys between:
// the program goes on, and at 25x80 again shows the menu exactly.
TEST_F(Resize, ManyChangesOfSizeWhileRunning) {
  ASSERT_TRUE(start_varnholt(term_, dir_.path()));
  const ScreenModel menu = snapshot(term_);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> rows(1, 60), cols(1, 200);
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(term_.resize(rows(random), cols(random)));
    if (i % 3 == 0) {
      ASSERT_TRUE(term_.press(i % 2 ? "Left" : "Right"));  // keys the menu ignores
    }
    if (i % 10 == 0) {
      ASSERT_TRUE(term_.wait_stable());
    }
    ASSERT_TRUE(term_.running()) << "after size " << i;
  }
  ASSERT_TRUE(term_.resize(40, 120));
  ASSERT_TRUE(term_.wait_until([&] { return screen_matches(term_, menu); }, "the menu at 40x120"));
  ASSERT_TRUE(restore(menu));
  ASSERT_TRUE(term_.press("Esc"));
  ASSERT_TRUE(term_.wait_exit());
  EXPECT_EQ(term_.exit_status(), ExitStatus::exited(0));
}

}  // namespace
}  // namespace e2e
