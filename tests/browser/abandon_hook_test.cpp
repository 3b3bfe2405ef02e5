// The facility's abandon hook on a terminal that nobody watches, keys pushed in: called once
// for every edit or addition the user abandons (Esc, Ctrl+Q), before the screen is painted
// again, and never for an accepted one. A form with a program variable beside the record
// shows why it is there: the per-record hook sees what was typed into the variable unless
// the abandon hook clears it.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "browser/record_browser.h"
#include "browser/record_form.h"
#include "core/frame.h"
#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "scratch_ledger.h"

namespace browser::testing {
namespace {

using namespace platform;

// The form: the reference and an amount that lives outside the record.
double g_amount = 0;
constexpr FormItem kItems[] = {
    {2, "Reference", 1, &ledger::CASHREF2, 20},
    {3, "Amount", 1, nullptr, 20, nullptr, &g_amount},
};
int form() { return paint_form(core::kNetEntryFrame, {kItems}); }

// What the per-record hook saw in the variable, call by call, and how often the abandon
// hook ran.
std::vector<double> g_seen;
int g_abandoned = 0;
void record_hook_seeing(int, int) { g_seen.push_back(g_amount); }
void clear_amount() {
  ++g_abandoned;
  g_amount = 0;
}

class AbandonHook : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ledger_.created);
    ScratchLedger::add_item("CHQ001", "20260315", 117.5);
    out_ = std::fopen("/dev/null", "w");
    in_ = std::fopen("/dev/null", "r");
    ASSERT_EQ(terminal_init_on(out_, in_, "xterm-256color"), 0);
    g_amount = 0;
    g_seen.clear();
    g_abandoned = 0;
    set_record_hook(record_hook_seeing);
  }
  void TearDown() override {
    set_record_hook(nullptr);
    set_abandon_hook(nullptr);
    terminal_shutdown();
    std::fclose(out_);
    std::fclose(in_);
  }
  // Runs the facility on the form with the keys, then X.
  static void run(std::initializer_list<int> keys) {
    for (int key : keys) key_push_back(key);
    key_push_back('X');
    dbase::select_table(ledger::CASHB1);
    run_record_browser(nullptr, form, StartScreen::kEdit);
  }
  static std::string reference_on_file() {
    dbase::select_table(ledger::CASHB1);
    (void)dbase::go_record(1);
    return dbase::field_text(ledger::CASHREF2);
  }

  ScratchLedger ledger_;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
};

// M, Enter past the reference, 55 and the point into the amount, then the key.
const int kCancelKeys[] = {kKeyEsc, kKeyCtrlQ};

TEST_F(AbandonHook, AnAbandonedModifyOrAddClearsTheVariableBeforeThePaint) {
  for (int cancel : kCancelKeys) {
    SCOPED_TRACE(cancel);
    g_seen.clear();
    g_abandoned = 0;
    set_abandon_hook(clear_amount);
    run({'M', 'Z', kKeyEnter, '5', '5', '.', cancel, 'A', 'N', kKeyEnter, '6', '.', cancel});
    EXPECT_EQ(g_abandoned, 2);
    EXPECT_EQ(g_amount, 0);
    // The first paint, then one after each abandoned edit: none saw a typed amount.
    EXPECT_EQ(g_seen, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(reference_on_file(), "CHQ001");
    EXPECT_EQ(dbase::record_count(), 1);
  }
  EXPECT_TRUE(ledger_.errors.empty());
}

TEST_F(AbandonHook, WithoutOneThePaintAfterAnAbandonedEditSeesWhatWasTyped) {
  // The facility as it always was: nothing clears the variable.
  run({'M', kKeyEnter, '5', '5', '.', kKeyCtrlQ});
  EXPECT_EQ(g_seen, (std::vector<double>{0, 55}));
  EXPECT_EQ(reference_on_file(), "CHQ001");
}

TEST_F(AbandonHook, AnAcceptedEditDoesNotCallIt) {
  set_abandon_hook(clear_amount);
  // The amount is the last field: Enter after it accepts the edit.
  run({'M', kKeyEnter, '7', '.', kKeyEnter, 'A', 'C', 'H', 'Q', '0', '0', '2', '8', '.', kKeyEnter});
  EXPECT_EQ(g_abandoned, 0);
  // The first paint; after the modify the hook sees 7 (the record is written), then the
  // repaint; after the addition it sees 8, then the repaint. Nothing clears the variable
  // but the hook of a real screen, so the repaints see the typed amounts too.
  EXPECT_EQ(g_seen, (std::vector<double>{0, 7, 7, 8, 8}));
  EXPECT_EQ(dbase::record_count(), 2);
  EXPECT_TRUE(ledger_.errors.empty());
}

TEST_F(AbandonHook, ItStaysInForceUntilSetAgain) {
  set_abandon_hook(clear_amount);
  EXPECT_EQ(abandon_hook(), clear_amount);
  set_record_hook(do_nothing_hook);
  EXPECT_EQ(abandon_hook(), clear_amount);
  set_abandon_hook(nullptr);
  EXPECT_EQ(abandon_hook(), nullptr);
}

}  // namespace
}  // namespace browser::testing
