// The ordering menu opened on its own by S (or Alt+S) reads its keys through the facility's
// command key filter like every pull-down: Alt+X and Ctrl+C there end the facility, as they do
// in the pull-downs of the bar, while X is a hot key that no entry has and Esc closes only the
// menu. Through main-menu entry 1 on the names ledger.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/names_fixture.h"
#include "tests/e2e/record_screens.h"

namespace e2e {
namespace {

class OrderingMenuKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_names_ledger(dir_.path()));
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
    ASSERT_TRUE(enter_from_main_menu(term_, '1'));
  }
  TempDir dir_;
  Terminal term_;
};

class LeavingKeys : public OrderingMenuKeys, public ::testing::WithParamInterface<std::string_view> {};

TEST_P(LeavingKeys, EndTheFacilityFromTheMenuOpenedByS) {
  for (std::string_view open : {"S", "Alt+S"}) {
    SCOPED_TRACE(open);
    ASSERT_TRUE(press_and_settle(term_, {open}));
    ASSERT_TRUE(term_.find("Record Number Ordering"));
    ASSERT_TRUE(term_.press(GetParam()));
    ASSERT_TRUE(wait_main_menu(term_));
    EXPECT_TRUE(main_menu_shown(term_));
    ASSERT_TRUE(enter_from_main_menu(term_, '1'));
  }
}

INSTANTIATE_TEST_SUITE_P(InTheOrderingMenu, LeavingKeys, ::testing::Values("Alt+X", "Ctrl+C"),
                         [](const testing::TestParamInfo<std::string_view>& info) {
                           return info.param == "Alt+X" ? std::string("AltX") : std::string("CtrlC");
                         });

TEST_F(OrderingMenuKeys, XAndEscThereLeaveTheFacilityRunning) {
  ASSERT_TRUE(press_and_settle(term_, {"S", "X"}));
  EXPECT_TRUE(term_.find("Record Number Ordering"));
  ASSERT_TRUE(press_and_settle(term_, {"Esc"}));
  EXPECT_FALSE(term_.find("Record Number Ordering"));
  EXPECT_EQ(term_.text(0, 1, 4), "Help");
  EXPECT_EQ(term_.text(kEditNameRow, kEditFieldCol, 10), account_name(1));
}

}  // namespace
}  // namespace e2e
