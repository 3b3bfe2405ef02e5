// A second copy of varnholt started on a ledger that a first copy holds: it says which file it
// waits for, Esc or Ctrl+C gives up (status 1, nothing written), and the keys typed while it
// waits are thrown away once it gets the ledger.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {
namespace {

// Start-up takes OPTION1 first, so that is the file the second copy waits for.
constexpr std::string_view kWaitLines[] = {"OPTION1.DBF is held by another copy of Varnholt.",
                                           "Waiting until it is free; Esc gives up."};

std::map<std::string, std::string> folder_files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files[entry.path().filename().string()] = dir.read_file(entry.path().filename().string());
  return files;
}

ScreenModel waiting_model() {
  ScreenModel model;  // the start-up clear
  put_message_box(&model, {kWaitLines[0], kWaitLines[1]});
  return model;
}

class WaitingCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger(dir_.path(), {"--demo"}));
    before_ = folder_files(dir_);
    ASSERT_TRUE(start_varnholt(first_, dir_.path()));
    ASSERT_TRUE(second_.start(Launch(varnholt_path()).in(dir_.path()).at("2026-02-01 09:05:03")));
    ASSERT_TRUE(second_.wait_text(kWaitLines[0]));
    ASSERT_TRUE(second_.wait_stable());
    ASSERT_TRUE(screen_matches(second_, waiting_model()));
  }

  TempDir dir_;
  std::map<std::string, std::string> before_;
  Terminal first_, second_;
};

class GivingUp : public WaitingCopy, public ::testing::WithParamInterface<const char*> {};

TEST_P(GivingUp, EndsWithStatusOneAndWritesNothing) {
  ASSERT_TRUE(second_.press(GetParam()));
  ASSERT_TRUE(second_.wait_exit());
  EXPECT_EQ(second_.exit_status(), ExitStatus::exited(1));
  EXPECT_TRUE(second_.find("gave up waiting for OPTION1.DBF")) << second_.dump();
  // The first copy was not disturbed: its menu still answers, and it leaves as usual.
  ASSERT_TRUE(first_.press("Down"));
  ASSERT_TRUE(wait_main_menu(first_, kEntry0Row + 1));
  ASSERT_TRUE(first_.press("Esc"));
  ASSERT_TRUE(first_.wait_exit());
  EXPECT_EQ(first_.exit_status(), ExitStatus::exited(0));
  EXPECT_EQ(folder_files(dir_), before_);
}

INSTANTIATE_TEST_SUITE_P(Keys, GivingUp, ::testing::Values("Esc", "Ctrl+C"));

TEST_F(WaitingCopy, KeysTypedWhileWaitingAreThrownAway) {
  // Pack, then Quit: either would be seen at once if carried out.
  ASSERT_TRUE(second_.press_keys({"p", "Enter", "q", "Enter", "Down", "Down"}));
  ASSERT_TRUE(second_.wait_stable());  // every key read by the waiting copy
  ASSERT_TRUE(screen_matches(second_, waiting_model()));
  ASSERT_TRUE(first_.press("Esc"));
  ASSERT_TRUE(first_.wait_exit());
  EXPECT_EQ(first_.exit_status(), ExitStatus::exited(0));
  // The second copy now has the ledger: its menu, fresh, as if nothing had been typed.
  ASSERT_TRUE(wait_main_menu(second_));
  EXPECT_TRUE(main_menu_shown(second_));
  EXPECT_EQ(folder_files(dir_), before_);
  ASSERT_TRUE(second_.press("Esc"));
  ASSERT_TRUE(second_.wait_exit());
  EXPECT_EQ(second_.exit_status(), ExitStatus::exited(0));
  EXPECT_EQ(folder_files(dir_), before_);
}

}  // namespace
}  // namespace e2e
