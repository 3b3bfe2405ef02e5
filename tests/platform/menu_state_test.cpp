// The highlight state machine: the main menu's rows, the keys of a vertical menu, a bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/menu_state.h"

namespace platform {
namespace {

// The main menu's 19 rows: which are lines and which entries, with their hot keys.
struct Row {
  bool selectable;
  int hot;
};
const std::vector<Row> kMainMenu = {
    {false, 0},   {false, 0},   {false, 0},   {true, '0'},  {true, '1'},
    {true, '2'},  {true, '3'},  {true, '4'},  {true, '5'},  {true, '6'},
    {true, '7'},  {true, '8'},  {false, 0},   {true, '9'},  {false, 0},
    {false, 0},   {true, 'P'},  {true, 'R'},  {true, 'Q'},
};
constexpr int kEntry0 = 3, kEntry5 = 8, kEntry8 = 11, kEntry9 = 13, kEntryP = 16,
              kEntryQ = 18;

MenuState main_menu() {
  MenuState s;
  for (const Row& r : kMainMenu) s.add(MenuEntryKind{r.selectable, r.hot});
  return s;
}

TEST(MenuState, StartsOnTheFirstSelectableEntry) {
  EXPECT_EQ(main_menu().current(), kEntry0);
  MenuState empty;
  EXPECT_EQ(empty.current(), -1);
  EXPECT_EQ(empty.handle_key(kKeyDown), MenuOutcome::kMoved);
  EXPECT_EQ(empty.current(), -1);
  EXPECT_EQ(empty.handle_key(kKeyEnter), MenuOutcome::kNone);
}

TEST(MenuState, DownAndUpSkipLinesAndWrapAround) {
  MenuState s = main_menu();
  // Walking down from entry 0 visits every entry once, never a line, and comes back.
  std::vector<int> seen;
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(s.handle_key(kKeyDown), MenuOutcome::kMoved);
    seen.push_back(s.current());
  }
  const std::vector<int> expected = {4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 17, 18, kEntry0};
  EXPECT_EQ(seen, expected);

  s.set_current(kEntry0);
  s.handle_key(kKeyUp);
  EXPECT_EQ(s.current(), kEntryQ);  // Up on entry 0 goes to Q
  s.handle_key(kKeyDown);
  EXPECT_EQ(s.current(), kEntry0);  // Down on Q goes to entry 0
  s.set_current(kEntry9);
  s.handle_key(kKeyUp);
  EXPECT_EQ(s.current(), kEntry8);  // over the empty row between 8 and 9
  s.handle_key(kKeyDown);
  s.handle_key(kKeyDown);
  EXPECT_EQ(s.current(), kEntryP);  // over "" and "Other:-"
}

TEST(MenuState, KeysOfAVerticalMenu) {
  struct Case {
    const char* name;
    int start;
    int key;
    MenuOutcome outcome;
    int after;
  };
  const Case cases[] = {
      {"Down", kEntry5, kKeyDown, MenuOutcome::kMoved, kEntry5 + 1},
      {"Ctrl-X", kEntry5, kKeyCtrlX, MenuOutcome::kMoved, kEntry5 + 1},
      {"Up", kEntry5, kKeyUp, MenuOutcome::kMoved, kEntry5 - 1},
      {"Ctrl-E", kEntry5, kKeyCtrlE, MenuOutcome::kMoved, kEntry5 - 1},
      {"Home", kEntry9, kKeyHome, MenuOutcome::kMoved, kEntry0},
      {"Ctrl-A", kEntry9, kKeyCtrlA, MenuOutcome::kMoved, kEntry0},
      {"End", kEntry5, kKeyEnd, MenuOutcome::kMoved, kEntryQ},
      {"PgDn", kEntry5, kKeyPgDn, MenuOutcome::kMoved, kEntryQ},
      {"Ctrl-N", kEntry5, kKeyCtrlN, MenuOutcome::kMoved, kEntryQ},
      {"PgDn on the last", kEntryQ, kKeyPgDn, MenuOutcome::kMoved, kEntryQ},
      {"PgUp", kEntryP, kKeyPgUp, MenuOutcome::kMoved, kEntry0},
      {"Ctrl-R", kEntryP, kKeyCtrlR, MenuOutcome::kMoved, kEntry0},
      {"PgUp on the first", kEntry0, kKeyPgUp, MenuOutcome::kMoved, kEntry0},
      {"Enter", kEntry5, kKeyEnter, MenuOutcome::kChoose, kEntry5},
      {"Esc", kEntry5, kKeyEsc, MenuOutcome::kLeave, kEntry5},
      {"Ctrl-C", kEntry5, kKeyCtrlC, MenuOutcome::kLeave, kEntry5},
      {"Left", kEntry5, kKeyLeft, MenuOutcome::kNone, kEntry5},
      {"Right", kEntry5, kKeyRight, MenuOutcome::kNone, kEntry5},
      {"Ctrl-S", kEntry5, kKeyCtrlS, MenuOutcome::kNone, kEntry5},
      {"Ctrl-D", kEntry5, kKeyCtrlD, MenuOutcome::kNone, kEntry5},
      {"a key that is no hot key", kEntry5, 'z', MenuOutcome::kNone, kEntry5},
      {"F1", kEntry5, kKeyF1, MenuOutcome::kNone, kEntry5},
  };
  for (const Case& c : cases) {
    MenuState s = main_menu();
    s.set_current(c.start);
    EXPECT_EQ(s.handle_key(c.key), c.outcome) << c.name;
    EXPECT_EQ(s.current(), c.after) << c.name;
  }
}

TEST(MenuState, HotKeysHighlightWithoutChoosing) {
  MenuState s = main_menu();
  EXPECT_EQ(s.handle_key('q'), MenuOutcome::kMoved);  // lower case finds "Q"
  EXPECT_EQ(s.current(), kEntryQ);
  EXPECT_EQ(s.handle_key('q'), MenuOutcome::kMoved);  // pressed again: stays
  EXPECT_EQ(s.current(), kEntryQ);
  EXPECT_EQ(s.handle_key('5'), MenuOutcome::kMoved);  // from Q past the end to 5
  EXPECT_EQ(s.current(), kEntry5);
  EXPECT_EQ(s.handle_key('5'), MenuOutcome::kMoved);  // 5 twice stays on 5
  EXPECT_EQ(s.current(), kEntry5);
  EXPECT_EQ(s.handle_key('p'), MenuOutcome::kMoved);
  EXPECT_EQ(s.current(), kEntryP);
  EXPECT_EQ(s.handle_key(kKeyEnter), MenuOutcome::kChoose);
  EXPECT_EQ(s.current(), kEntryP);
}

TEST(MenuState, HotKeySearchStartsAfterTheHighlight) {
  // Ordering menu: every index entry starts with C, so C steps through them in turn.
  MenuState s;
  s.set_hot_key_chooses(true);
  for (int hot : {'R', 'C', 'C', 'C', 'C'}) s.add(MenuEntryKind{true, hot});
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.handle_key('c'), MenuOutcome::kChoose);
    seen.push_back(s.current());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 1}));
  EXPECT_EQ(s.find_hot('x'), -1);
}

TEST(MenuState, LinesNeverTakeTheHighlight) {
  MenuState s;
  s.add(MenuEntryKind{false, 'A'});  // a line's hot key is never found
  s.add(MenuEntryKind{true, 'B'});
  s.add(MenuEntryKind{false, 0});
  EXPECT_EQ(s.current(), 1);
  EXPECT_EQ(s.find_hot('a'), -1);
  EXPECT_EQ(s.set_current(0), 1);
  EXPECT_EQ(s.set_current(2), 1);  // wraps to the next selectable one
  for (int key : {kKeyDown, kKeyUp, kKeyHome, kKeyEnd, kKeyPgUp, kKeyPgDn}) {
    s.handle_key(key);
    EXPECT_EQ(s.current(), 1) << key;
  }
}

TEST(MenuState, SidewaysKeysEndAPullDownUnderABar) {
  MenuState s = main_menu();
  s.set_sideways_leaves(true);
  for (int key : {kKeyLeft, kKeyRight, kKeyCtrlS, kKeyCtrlD})
    EXPECT_EQ(s.handle_key(key), MenuOutcome::kSideways) << key;
  EXPECT_EQ(s.current(), kEntry0);
}

TEST(MenuState, ExitKeysCanBeReplaced) {
  MenuState s = main_menu();
  s.set_exit_keys({kKeyCtrlC});
  EXPECT_EQ(s.handle_key(kKeyEsc), MenuOutcome::kNone);
  EXPECT_EQ(s.handle_key(kKeyCtrlC), MenuOutcome::kLeave);
  s.set_exit_keys({});
  EXPECT_EQ(s.handle_key(kKeyCtrlC), MenuOutcome::kNone);
}

TEST(MenuState, ABarMovesSidewaysWithWrapAround) {
  MenuState s;
  s.set_orientation(MenuOrientation::kHorizontal);
  s.set_exit_keys({kKeyCtrlC});
  for (int i = 0; i < 7; ++i) s.add(MenuEntryKind{true, 0});
  s.handle_key(kKeyLeft);
  EXPECT_EQ(s.current(), 6);  // from the first to the last
  s.handle_key(kKeyRight);
  EXPECT_EQ(s.current(), 0);
  s.handle_key(kKeyCtrlD);
  EXPECT_EQ(s.current(), 1);
  s.handle_key(kKeyCtrlS);
  EXPECT_EQ(s.current(), 0);
  s.handle_key(kKeyEnd);
  EXPECT_EQ(s.current(), 6);
  s.handle_key(kKeyHome);
  EXPECT_EQ(s.current(), 0);
  // Up and Down mean nothing to the bar itself; nor does Esc.
  EXPECT_EQ(s.handle_key(kKeyDown), MenuOutcome::kNone);
  EXPECT_EQ(s.handle_key(kKeyUp), MenuOutcome::kNone);
  EXPECT_EQ(s.handle_key(kKeyEsc), MenuOutcome::kNone);
  EXPECT_EQ(s.handle_key(kKeyEnter), MenuOutcome::kChoose);
  EXPECT_EQ(s.handle_key(kKeyCtrlC), MenuOutcome::kLeave);
}

TEST(MenuState, PagesOfALongMenu) {
  MenuState s;
  for (int i = 0; i < 10; ++i) s.add(MenuEntryKind{i != 4, 0});  // entry 4 is a line
  s.set_page_rows(4);
  EXPECT_EQ(s.top(), 0);
  s.handle_key(kKeyPgDn);
  EXPECT_EQ(s.current(), 3);  // last of the page 0..3
  s.handle_key(kKeyPgDn);
  EXPECT_EQ(s.current(), 7);  // already there: the page 4..7
  EXPECT_EQ(s.top(), 4);
  s.handle_key(kKeyPgUp);
  EXPECT_EQ(s.current(), 5);  // first entry of the page, over the line 4
  s.handle_key(kKeyPgUp);
  EXPECT_EQ(s.current(), 0);
  EXPECT_EQ(s.top(), 0);
  s.handle_key(kKeyEnd);
  EXPECT_EQ(s.current(), 9);
  EXPECT_EQ(s.top(), 6);  // the highlight is kept on the page shown
  s.handle_key(kKeyDown);
  EXPECT_EQ(s.current(), 0);
  EXPECT_EQ(s.top(), 0);
}

TEST(HotKeyMatches, LettersInEitherCaseOnly) {
  EXPECT_TRUE(hot_key_matches('Q', 'q'));
  EXPECT_TRUE(hot_key_matches('q', 'Q'));
  EXPECT_TRUE(hot_key_matches('5', '5'));
  EXPECT_FALSE(hot_key_matches('5', '6'));
  EXPECT_FALSE(hot_key_matches(0, 0));
  EXPECT_FALSE(hot_key_matches('[', '{'));  // no case folding outside the letters
  EXPECT_FALSE(hot_key_matches('Q', kKeyAltQ));
}

}  // namespace
}  // namespace platform
