// The browse dialogs on a headless terminal over a small ledger: what they show, the find
// value built from the typed text for each key type, the records they choose, and the
// numbers and texts they ignore.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../platform/headless.h"
#include "browser/dialogs.h"
#include "browser/entry_fields.h"
#include "browser/field_model.h"
#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "platform/keys.h"
#include "platform/menu.h"
#include "platform/menu_layout.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "scratch_ledger.h"

namespace browser {
namespace {

using namespace platform;
using testing::ScratchLedger;

// Runs the browse dialogs against a scratch ledger with two separate inputs: keys() installs a
// source that the entry fields read from, while type() queues keys for the boxes and menus. Tests
// that need records call add_items() first, then open a dialog and compare the returned action,
// record number and settle_first, often along with the selected index. Screen checks sit in the
// `look` callback because the dialog's window is gone once the call returns.
class Dialogs : public platform::testing::HeadlessTerminal {
 protected:
  void SetUp() override {
    HeadlessTerminal::SetUp();
    // A fatal failure in SetUp makes googletest skip the test body, so no dialog runs without its
    // ledger.
    ASSERT_TRUE(ledger_.created);
    // The insert mode outlives a single read, so it is put back to overwriting before the test
    // types anything.
    set_insert_mode(false);
  }
  void TearDown() override {
    // The installed source can hold references to locals of the test body, which are gone by now,
    // so it is dropped before the terminal is torn down.
    detail::set_key_source(nullptr);
    HeadlessTerminal::TearDown();
  }
  // Five cash-book items: references CHQ001, CHQ003 .. CHQ009 by odd numbers, cash books
  // 1, 2, 1, 2, 3 and dates in March 2026.
  void add_items() {
    const char* refs[] = {"CHQ001", "CHQ003", "CHQ005", "CHQ007", "CHQ009"};
    const char* dates[] = {"20260301", "20260305", "20260310", "20260315", "20260320"};
    const int books[] = {1, 2, 1, 2, 3};
    for (int i = 0; i < 5; ++i) {
      ScratchLedger::add_item(refs[i], dates[i], 10.0 * (i + 1));
      // Record numbers follow the order of adding, so on the empty table item i is record i + 1;
      // CHQ005 is therefore record 3.
      ASSERT_EQ(dbase::go_record(i + 1), 0);
      ASSERT_EQ(dbase::write_field(ledger::CB_NO, static_cast<double>(books[i])), 0);
      ASSERT_EQ(dbase::flush(), 0);
    }
    // The find tests seek CHQ references, so the items are left ordered by the index that holds
    // them.
    dbase::select_index(ledger::CBA2);
  }
  // The dialog's entry field gets these keys; `look` sees the screen at the first key.
  void keys(std::string typed, std::function<void()> look = nullptr) {
    // The text and the position n live inside the closure, because the dialog calls it after
    // keys() has returned.
    detail::set_key_source([typed, look, n = std::size_t{0}]() mutable {
      // With an empty `typed`, n stays at 0 and `look` runs at every key the dialog asks for.
      if (n == 0 && look) {
        // The checks read the terminal's cells, so pending output has to reach them first.
        screen_flush();
        look();
      }
      // The cast keeps bytes above 0x7F from turning into negative key codes. Once the text is
      // used up every further call gives Enter, which ends the entry field.
      return n < typed.size() ? static_cast<unsigned char>(typed[n++]) : kKeyEnter;
    });
  }
  ScratchLedger ledger_;
};

TEST_F(Dialogs, TheFindValueFollowsTheKeyTypeOfTheIndex) {
  const struct {
    const char* typed;
    char type;
    double number;
    const char* text;
  } cases[] = {
      {"  12.5abc", 'N', 12.5, ""},
      {"-3", 'N', -3, ""},
      {"abc", 'N', 0, ""},  // no number reads as 0
      {"", 'N', 0, ""},
      {"123456789012345678901234567", 'N', 123456789012345678901234.0, ""},  // first 24 only
      {"20260315                ", 'D', 0, "20260315"},
      {"2026031599", 'D', 0, "20260315"},
      {"CHQ   ", 'C', 0, "CHQ   "},  // as typed, blanks and all
      {"Bank", 'X', 0, "Bank"},      // any other type seeks text
  };
  for (const auto& c : cases) {
    const FindValue v = find_value_of(c.typed, c.type);
    // Type 'X' comes back as 'C', so the expected letter is mapped for that row and taken as it
    // stands for the others.
    EXPECT_EQ(v.key_type, c.type == 'X' ? 'C' : c.type) << c.typed;
    // Both members are compared in every row: a numeric key must leave the text empty, and a date
    // or text key must leave the number at 0.
    EXPECT_DOUBLE_EQ(v.number, c.number) << c.typed;
    EXPECT_EQ(v.text, c.text) << c.typed;
  }
}

TEST_F(Dialogs, FindShowsItsWindowAndFindsTheRecordWithTheKeyOrTheNextGreater) {
  add_items();
  bool looked = false;
  keys("CHQ004", [&] {
    looked = true;
    EXPECT_EQ(byte_at(9, 21), 0xC9);  // ╔ at the window's corner, rows 9-16, columns 21-58
    EXPECT_EQ(byte_at(16, 58), 0xBC);
    EXPECT_EQ(text_at(9, 37, 6), " Find ");
    EXPECT_EQ(attr_at(9, 37), 0x70);
    EXPECT_EQ(attr_at(9, 21), 0x07);
    EXPECT_EQ(text_at(11, 25, 20), "Find Index: CBA2.NDX");
    EXPECT_EQ(text_at(13, 25, 27), "Enter the Find Information:");
    // The field is 24 cells wide, the same length at which find_value_of() cuts the 27-digit
    // number in the test above.
    EXPECT_TRUE(run_has_attr(14, 25, 24, 0x70));
    EXPECT_EQ(text_at(14, 25, 24), std::string(24, ' '));
  });
  const DialogResult r = find_dialog();
  // Without this flag a dialog that asked for no key would skip the checks in the callback and the
  // test would still pass them by.
  EXPECT_TRUE(looked);
  EXPECT_EQ(r.action, DialogAction::kShowRecord);
  EXPECT_EQ(r.record, 3) << "CHQ005 follows CHQ004";
  EXPECT_FALSE(r.settle_first);
  screen_flush();
  EXPECT_EQ(byte_at(9, 21), ' ') << "the window is gone";

  // A new source starts again at its first character. This key exists, so the exact match, record
  // 4, is wanted and not the next greater one.
  keys("CHQ007");
  EXPECT_EQ(find_dialog().record, 4);
  EXPECT_EQ(dbase::selected_index(), ledger::CBA2);
}

TEST_F(Dialogs, FindPastTheLastKeyShowsTheEndOfFileBoxAndChangesNothing) {
  add_items();
  type("xq");  // the box's key, then one left over
  keys("ZZZ");
  const DialogResult r = find_dialog();
  EXPECT_EQ(r.action, DialogAction::kPlaceCursor);
  // Had the box left its key alone, 'x' would come out here; had it taken two, 'q' would be gone.
  EXPECT_EQ(read_key(), 'q') << "the end-of-file box took one key";
}

TEST_F(Dialogs, FindEscChangesNothing) {
  add_items();
  detail::set_key_source([] { return kKeyEsc; });
  EXPECT_EQ(find_dialog().action, DialogAction::kPlaceCursor);
}

TEST_F(Dialogs, FindInNumericAndDateIndexes) {
  add_items();
  dbase::select_index(ledger::CBA3);  // CB_NO
  keys("2");
  DialogResult r = find_dialog();
  ASSERT_EQ(r.action, DialogAction::kShowRecord);
  EXPECT_EQ(dbase::field_integer(ledger::CB_NO), 2);
  // Cash book 2 stands in records 2 and 4; the seek stops at the first of them in index order.
  EXPECT_EQ(r.record, 2);
  keys("abc");  // no number: 0, so the first key
  r = find_dialog();
  EXPECT_EQ(r.action, DialogAction::kShowRecord);
  // Cash book 1 stands in records 1 and 3, so the test checks the field's value and leaves the
  // record open.
  EXPECT_EQ(dbase::field_integer(ledger::CB_NO), 1);
}

TEST_F(Dialogs, FindInRecordNumberOrderingSeeksInTheLastOpenedIndexAndKeepsTheOrdering) {
  add_items();
  dbase::select_index(-1);
  EXPECT_EQ(find_index_in_use(), ledger::CBA2) << "CBA2 is opened last of the cash-book indexes";
  bool looked = false;
  keys("CHQ009", [&] {
    looked = true;
    EXPECT_EQ(text_at(11, 25, 20), "Find Index: CBA2.NDX");
  });
  const DialogResult r = find_dialog();
  EXPECT_TRUE(looked);
  EXPECT_EQ(r.record, 5);
  // The seek goes through CBA2, yet the selection must be back at -1, the record number ordering,
  // when the dialog returns.
  EXPECT_EQ(dbase::selected_index(), -1);
}

TEST_F(Dialogs, RecordNumberDialogShowsTheCountAndTheCurrentRecord) {
  add_items();
  bool looked = false;
  // The literal is split because a hex escape runs on over following hex digits: "\x194" would be
  // one oversized character, not Ctrl+Y and a 4.
  keys("\x19" "4", [&] {  // Ctrl+Y blanks the field, then 4
    looked = true;
    EXPECT_EQ(byte_at(9, 20), 0xC9);
    EXPECT_EQ(byte_at(14, 58), 0xBC);
    EXPECT_EQ(text_at(9, 28, 23), " Record Number Command ");
    EXPECT_EQ(attr_at(9, 28), 0x70);
    EXPECT_EQ(text_at(11, 23, 21), "Enter Record Number: ");
    EXPECT_EQ(text_at(11, 44, 8), "       3");
    EXPECT_TRUE(run_has_attr(11, 44, 8, 0x70));
    EXPECT_EQ(text_at(12, 23, 20), "Records in Database:");
    EXPECT_EQ(text_at(12, 43, 9), "        5");
  });
  // The first argument is the current record, which the field offers as its starting text. The
  // second tells whether the ordering shows no record, and with false the chosen number leaves the
  // index selected.
  const DialogResult r = record_number_dialog(3, false);
  EXPECT_TRUE(looked);
  EXPECT_EQ(r.action, DialogAction::kShowRecord);
  EXPECT_EQ(r.record, 4);
  EXPECT_FALSE(r.settle_first);
  EXPECT_EQ(dbase::selected_index(), ledger::CBA2);
}

TEST_F(Dialogs, RecordNumbersOutOfRangeAndEscAreIgnored) {
  add_items();
  // Five records make 1 to 5 the accepted range, so 0, -1 and 6 fall just outside it. 99999999
  // fills all eight columns, and "abc" has no digits to read.
  for (const char* typed : {"\x19" "0", "\x19" "-1", "\x19" "6", "\x19" "99999999", "\x19" "abc"}) {
    keys(typed);
    // The message skips the leading Ctrl+Y and prints the typed number alone.
    EXPECT_EQ(record_number_dialog(1, false).action, DialogAction::kPlaceCursor) << typed + 1;
  }
  detail::set_key_source([] { return kKeyEsc; });
  EXPECT_EQ(record_number_dialog(2, false).action, DialogAction::kPlaceCursor);
  bool looked = false;
  // No text is typed, so Enter comes at once and the 0 already in the field is what the dialog
  // judges.
  keys("", [&] {
    looked = true;
    EXPECT_EQ(text_at(11, 44, 8), "       0") << "a negative current record starts at 0";
  });
  EXPECT_EQ(record_number_dialog(-1, false).action, DialogAction::kPlaceCursor);
  EXPECT_TRUE(looked);
}

TEST_F(Dialogs, OnAnEmptyTableEveryNumberIsIgnored) {
  // No items are added here, so the table has to be selected explicitly and its record count is 0;
  // even 1 is then out of range.
  dbase::select_table(ledger::CASHB1);
  bool looked = false;
  keys("1", [&] {
    looked = true;
    EXPECT_EQ(text_at(12, 43, 9), "        0");
  });
  EXPECT_EQ(record_number_dialog(0, true).action, DialogAction::kPlaceCursor);
  EXPECT_TRUE(looked);
}

TEST_F(Dialogs, ANumberWhileTheOrderingShowsNoRecordSwitchesToRecordNumbers) {
  add_items();
  type("xq");  // the " Message " box's key, then one left over
  keys("\x19" "2");
  const DialogResult r = record_number_dialog(0, true);
  EXPECT_EQ(r.action, DialogAction::kShowRecord);
  EXPECT_EQ(r.record, 2);
  EXPECT_TRUE(r.settle_first);
  // Accepting the number gives up CBA2, which add_items() had selected, for the record number
  // ordering. Together with settle_first this sets the case apart from a number typed while the
  // ordering shows a record.
  EXPECT_EQ(dbase::selected_index(), -1);
  EXPECT_EQ(read_key(), 'q') << "the box took one key";
}

TEST_F(Dialogs, TheHelpBoxCoversRows1To23AndColumns9To71) {
  // Its 19 lines and title; the longest line has 57 characters.
  const WindowRect r = message_box_rect(20, 57);
  // Rows 1 to 23 are three more than the 20 lines passed in, and columns 9 to 71 are 63, six more
  // than the 57 characters.
  EXPECT_EQ(r, (WindowRect{1, 9, 23, 71}));
  type("k");
  EXPECT_EQ(help_box(), 'k');
}

// The menu's callback takes no arguments, so its count is kept at namespace scope and the test
// sets it to 0 before building the menu.
int g_chosen = 0;
void count_choice() { ++g_chosen; }

TEST_F(Dialogs, TheOrderingMenuListsTheIndexesAndSelectsTheChosenOne) {
  dbase::select_table(ledger::CASHB1);
  dbase::select_index(ledger::CBA2);
  g_chosen = 0;
  const int m = build_ordering_menu(count_choice);
  ASSERT_GE(m, 0);
  // An entry's value is the number of the index it selects, with -1 for record numbers; CBA2 comes
  // last in the list.
  EXPECT_EQ(menu_get_value(m, 0), -1);
  EXPECT_EQ(menu_get_value(m, 1), ledger::CBA3);
  EXPECT_EQ(menu_get_value(m, 2), ledger::CBA4);
  EXPECT_EQ(menu_get_value(m, 3), ledger::CBA5);
  EXPECT_EQ(menu_get_value(m, 4), ledger::CBA2);
  EXPECT_EQ(menu_current(m), 4) << "the index in use is highlighted";

  type("R\x1b");  // the hot key chooses at once; Esc closes the menu
  EXPECT_EQ(run_ordering_menu(m), kMenuLeft);
  EXPECT_EQ(g_chosen, 1);
  EXPECT_EQ(dbase::selected_index(), -1);
  EXPECT_EQ(menu_current(m), 0) << "remembered for the next opening";

  type("C\x1b");  // the first C entry after the highlight
  run_ordering_menu(m);
  EXPECT_EQ(dbase::selected_index(), ledger::CBA3);
  // The search for the hot key starts after the highlight, now on entry 1, so the same letter
  // moves on to entry 2, CBA4.
  type("C\x1b");
  run_ordering_menu(m);
  EXPECT_EQ(dbase::selected_index(), ledger::CBA4);
  type("\x1b");  // Esc changes nothing
  run_ordering_menu(m);
  // One R and two C choices make three; the Esc keys that close the menu do not call the callback.
  EXPECT_EQ(g_chosen, 3);
  EXPECT_EQ(dbase::selected_index(), ledger::CBA4);

  // It stands beside where the Find pull-down's second item would be.
  WindowRect at;
  ASSERT_TRUE(window_outer_rect(menu_window(m), &at));
  const WindowRect find = pulldown_below(0, 34, 2, 28);
  EXPECT_EQ(at.top, find.top + 1);  // its first entry level with the item on row find.top + 2
  // The two windows share no column, whichever side the menu was placed on.
  EXPECT_TRUE(at.right < find.left || at.left > find.right);
  // Five entries plus the two border rows.
  EXPECT_EQ(at.bottom - at.top + 1, 5 + 2);
  menu_close(m);
}

TEST_F(Dialogs, WithoutAnOpenIndexThereIsNoOrderingMenuAndNoFind) {
  (void)dbase::close_all();
  ledger_.errors.clear();
  // The table is opened again without any index, so there is nothing to order by or seek in.
  ASSERT_GE(dbase::open_table("CASHB1"), 0);
  EXPECT_EQ(build_ordering_menu(count_choice), -1);
  EXPECT_EQ(find_index_in_use(), -1);
  // The dialog must give up before asking for a key, which is told apart from an abandoned find by
  // kNothing in place of kPlaceCursor.
  EXPECT_EQ(find_dialog().action, DialogAction::kNothing);
}

}  // namespace
}  // namespace browser
