// The main-menu loop with the window layer on a terminal that nobody watches: keys are
// pushed in, and the window layer's own bookkeeping says what is left open.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/main_menu.h"
#include "ledger/ledger.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "platform/window.h"
#include "tests/dbase/scratch_dir.h"

namespace {

class MainMenuLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string existing;
    ASSERT_EQ(ledger::create_ledger(".", &existing), 0);
    ledger::open_ledger();
    out = std::fopen("/dev/null", "w");
    in = std::fopen("/dev/null", "r");
    ASSERT_EQ(platform::terminal_init_on(out, in, "xterm-256color"), 0);
  }
  void TearDown() override {
    platform::terminal_shutdown();
    ledger::close_ledger();
    std::fclose(out);
    std::fclose(in);
  }
  testing_support::ScratchDir dir;
  FILE* out = nullptr;
  FILE* in = nullptr;
};

TEST_F(MainMenuLoop, AHundredActionsLeaveOneBackdropAndOneMenu) {
  // Entries 0 to 9 and R each run and come back; the record screens of 0 to 5, 7 and 8 are
  // left with X, the sheet of 6 by ending both readings and declining both questions, the
  // reports menu of 9 with Esc.
  const int keys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'R'};
  for (int i = 0; i < 100; ++i) {
    const int entry = keys[i % std::size(keys)];
    platform::key_push_back(entry);
    platform::key_push_back(platform::kKeyEnter);
    if ((entry >= '0' && entry <= '5') || entry == '7' || entry == '8') platform::key_push_back('X');
    if (entry == '9') platform::key_push_back(platform::kKeyEsc);
    if (entry == '6') {  // both readings of the sheet, then no posting and no other sheet
      for (int key : {platform::kKeyCtrlW, platform::kKeyCtrlW, int{'N'}, int{'N'}}) platform::key_push_back(key);
    }
  }
  platform::key_push_back(platform::kKeyEsc);
  app::run_main_menu();
  EXPECT_EQ(platform::window_count(), 2);
}

}  // namespace
