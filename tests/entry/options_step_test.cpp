// The two ways into the options record, driven by keys pushed in on a terminal nobody
// watches: which form each runs (the step's form has no rates), what reaches the file, and
// the windows left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "entry/actions.h"
#include "entry/options.h"
#include "ledger/ledger.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "platform/window.h"
#include "tests/dbase/scratch_dir.h"

namespace {

using namespace ledger;

class OptionsScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string existing;
    ASSERT_EQ(create_ledger(".", &existing), 0);
    open_ledger();
    dbase::select_table(OPTION1);
    ASSERT_EQ(dbase::go_record(0), 0);
    ASSERT_EQ(dbase::write_field_integer(OPTION, 1), 0);
    ASSERT_EQ(dbase::write_field_integer(REPTYPE, 0), 0);
    ASSERT_EQ(dbase::write_field(VAT9, 0.0), 0);
    ASSERT_EQ(dbase::append(), 0);
    ASSERT_EQ(dbase::flush(), 0);
    out_ = std::fopen("/dev/null", "w");
    in_ = std::fopen("/dev/null", "r");
    ASSERT_EQ(platform::terminal_init_on(out_, in_, "xterm-256color"), 0);
  }
  void TearDown() override {
    platform::terminal_shutdown();
    close_ledger();
    std::fclose(out_);
    std::fclose(in_);
  }
  // Modify, go to the last field of the form, type there and leave the facility.
  void push_edit_of_last_field(std::initializer_list<int> typed) {
    platform::key_push_back('M');
    platform::key_push_back(platform::kKeyCtrlEnd);
    for (int key : typed) platform::key_push_back(key);
    platform::key_push_back('X');
  }
  // The field's text in the record that a seek for 1 in OPT1 finds, as the file holds it.
  std::string on_file(dbase::FieldHandle field) {
    close_ledger();
    open_ledger();
    dbase::select_table(OPTION1);
    dbase::select_index(OPT1);
    (void)dbase::seek_number(1);
    return dbase::field_text(field);
  }

  testing_support::ScratchDir dir_;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
};

TEST_F(OptionsScreens, TheStepsFormEndsWithTheReportTypeAndClosesTheCallersWindows) {
  // The reports menu's backdrop and window stand for the caller's screen.
  const int backdrop = platform::window_define(1, 1, 23, 78);
  platform::window_activate(backdrop);
  const int menu = platform::window_define(5, 20, 15, 58);
  platform::window_activate(menu);
  const int before = platform::window_count();
  push_edit_of_last_field({'7'});  // the one digit fills the field and ends the read
  entry::options_step();
  EXPECT_FALSE(platform::window_is_shown(menu));
  EXPECT_FALSE(platform::window_is_shown(backdrop));
  EXPECT_EQ(platform::window_count(), before - 2);
  EXPECT_EQ(dbase::selected_table(), OPTION1);
  EXPECT_EQ(on_file(REPTYPE), "7");
  EXPECT_EQ(on_file(VAT9), " 0.00");
}

TEST_F(OptionsScreens, TheMenuEntrysFormEndsWithTheLastRate) {
  const int before = platform::window_count();
  push_edit_of_last_field({platform::kKeyCtrlY, '7', '.', platform::kKeyEnter});
  entry::options_setup();
  EXPECT_EQ(platform::window_count(), before);
  EXPECT_EQ(dbase::selected_index(), OPT1);
  EXPECT_EQ(on_file(VAT9), " 7.00");
  EXPECT_EQ(on_file(REPTYPE), "0");
}

}  // namespace
