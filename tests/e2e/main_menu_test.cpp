// The main menu of varnholt on a real terminal: its drawing, the highlight keys, the message
// line and the rebuild after every action.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {
namespace {

struct KeyStep {
  const char* key;
  int row;  // the highlighted screen row after the key
};

class MainMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger(dir_.path()));
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
  }

  // Presses each key in turn and checks where the highlight is afterwards. A step that is
  // to leave the highlight where it is waits for the screen to settle first; the others wait
  // for the highlight to arrive.
  void run_steps(const std::vector<KeyStep>& steps) {
    int previous = highlighted_row(term_);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const KeyStep& step = steps[i];
      SCOPED_TRACE(testing::Message() << "step " << i << ": " << step.key);
      ASSERT_TRUE(term_.press(step.key));
      if (step.row == previous) {
        ASSERT_TRUE(term_.wait_stable());
      } else {
        ASSERT_TRUE(term_.wait_until([&] { return highlighted_row(term_) == step.row; },
                                     "row " + std::to_string(step.row) + " highlighted"));
      }
      ASSERT_EQ(highlighted_row(term_), step.row);
      ASSERT_TRUE(term_.running());
      previous = step.row;
    }
    ASSERT_TRUE(term_.wait_stable());
    EXPECT_EQ(highlighted_row(term_), previous);
  }

  TempDir dir_;
  Terminal term_;
};

TEST_F(MainMenu, FirstDrawingIsExactlyTheMenu) {
  EXPECT_TRUE(main_menu_shown(term_, kEntry0Row, nullptr));
  EXPECT_FALSE(term_.cursor().visible);
}

// Landmarks of the drawing, spelled out apart from main_menu_shown's own model of it.
TEST_F(MainMenu, LandmarksOfTheDrawing) {
  struct Cell {
    int row, col;
    const char* text;
    int attr;
  };
  const Cell kCells[] = {
      {0, 0, " ", 0x07},   {0, 79, " ", 0x07},  {24, 0, " ", 0x07},  {24, 79, " ", 0x07},
      {1, 0, " ", 0x07},   {23, 0, " ", 0x07},  {1, 79, " ", 0x07},  {23, 79, " ", 0x07},
      {1, 1, " ", 0x1E},   {1, 78, " ", 0x1E},  {23, 1, " ", 0x1E},  {23, 78, " ", 0x1E},
      {12, 1, " ", 0x1E},  {12, 78, " ", 0x1E}, {22, 40, " ", 0x1E}, {1, 19, " ", 0x1E},
      {1, 20, "╒", 0x07},  {1, 58, "╕", 0x07},  {21, 20, "╘", 0x07}, {21, 58, "╛", 0x07},
      {1, 21, "═", 0x07},  {1, 31, "═", 0x07},  {1, 46, "═", 0x07},  {21, 40, "═", 0x07},
      {2, 20, "│", 0x07},  {20, 58, "│", 0x07}, {1, 32, " Varnholt v6e ", 0x0F},
      {2, 21, " ", 0x1E},  {2, 57, " ", 0x1E},  {3, 22, " ", 0x1E},  {4, 39, " ", 0x1E},
      {2, 22, "Use cursor keys and press enter    ", 0x0E},
      {4, 22, "Enter or Browse:-", 0x0E},
      {5, 22, "0 Browse Cashbook                  ", 0x70},
      {17, 22, "Other:-", 0x0E},
      {20, 22, "Q Quit                             ", 0x0E},
  };
  for (const Cell& cell : kCells) {
    SCOPED_TRACE(testing::Message() << "row " << cell.row << ", column " << cell.col);
    const std::string text = cell.text;
    int cells = 0;
    for (unsigned char c : text) cells += (c & 0xC0) != 0x80;
    EXPECT_EQ(term_.text(cell.row, cell.col, cells), text);
    for (int i = 0; i < cells; ++i) EXPECT_EQ(term_.attr(cell.row, cell.col + i), cell.attr) << i;
  }
}

TEST_F(MainMenu, EveryRowTextStandsAtInnerColumnOne) {
  for (std::size_t i = 0; i < kMainMenuRows.size(); ++i) {
    const int row = kFirstMenuRow + static_cast<int>(i);
    const MainMenuRow& menu_row = kMainMenuRows[i];
    SCOPED_TRACE(testing::Message() << "row " << row << " \"" << menu_row.text << "\"");
    const int length = static_cast<int>(menu_row.text.size());
    EXPECT_EQ(term_.text(row, kMenuTextCol, length), menu_row.text);
    const int text_attr = row == kEntry0Row ? 0x70 : 0x0E;
    for (int col = kMenuTextCol; col < kMenuTextCol + length; ++col)
      EXPECT_EQ(term_.attr(row, col), text_attr) << "column " << col;
    for (int col = kMenuTextCol + length; col < kMenuRightCol; ++col) {
      EXPECT_EQ(term_.cell_text(row, col), " ") << "column " << col;
      EXPECT_EQ(term_.attr(row, col), 0x1E) << "column " << col;
    }
  }
}

// The selectable rows, top to bottom: entries 0 to 8, 9, P, R, Q.
const std::vector<int> kEntryRows = {5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 18, 19, 20};

std::vector<KeyStep> walk(const char* key, bool downwards) {
  std::vector<KeyStep> steps;
  const int n = static_cast<int>(kEntryRows.size());
  for (int i = 1; i <= n; ++i) {
    const int index = downwards ? i % n : (n - i) % n;
    steps.push_back({key, kEntryRows[index]});
  }
  return steps;  // the last step comes back to entry 0
}

TEST_F(MainMenu, DownWalksEveryEntryAndWrapsFromQToEntry0) { run_steps(walk("Down", true)); }
TEST_F(MainMenu, CtrlXWalksLikeDown) { run_steps(walk("Ctrl+X", true)); }
TEST_F(MainMenu, UpWalksEveryEntryAndWrapsFrom0ToQ) { run_steps(walk("Up", false)); }
TEST_F(MainMenu, CtrlEWalksLikeUp) { run_steps(walk("Ctrl+E", false)); }

TEST_F(MainMenu, JumpKeys) {
  run_steps({
      {"End", 20},    {"Home", 5},   {"Down", 6},  {"End", 20},   {"Ctrl+A", 5},
      {"PgDn", 20},   {"PgUp", 5},   {"Down", 6},  {"Ctrl+N", 20}, {"Ctrl+R", 5},
      {"3", 8},       {"Ctrl+N", 20}, {"Up", 19},  {"Home", 5},   {"PgUp", 5},
      {"Home", 5},    {"End", 20},   {"End", 20},  {"PgDn", 20},
  });
  EXPECT_TRUE(main_menu_shown(term_, 20, menu_message_of('Q').c_str()));
}

TEST_F(MainMenu, HotKeysMoveWithoutRunning) {
  run_steps({
      {"5", 10}, {"5", 10}, {"p", 18}, {"r", 19}, {"0", 5}, {"9", 15}, {"P", 18},
      {"R", 19}, {"8", 13}, {"1", 6},  {"q", 20}, {"2", 7}, {"Q", 20}, {"6", 11},
      {"7", 12}, {"4", 9},  {"3", 8},
  });
  EXPECT_TRUE(main_menu_shown(term_, 8, menu_message_of('3').c_str()));
}

TEST_F(MainMenu, qHighlightsQuitAndShowsItsMessageButOnlyEnterQuits) {
  ASSERT_TRUE(term_.press("q"));
  const std::string message = menu_message_of('Q');
  ASSERT_TRUE(term_.wait_text_at(kMessageRow, 0, message));
  ASSERT_TRUE(term_.wait_stable());
  EXPECT_TRUE(term_.running());
  EXPECT_TRUE(main_menu_shown(term_, 20, message.c_str()));
  ASSERT_TRUE(term_.press("Enter"));
  ASSERT_TRUE(term_.wait_exit());
  EXPECT_EQ(term_.exit_status(), ExitStatus::exited(0));
}

TEST_F(MainMenu, OtherKeysDoNothing) {
  ASSERT_TRUE(term_.press("3"));
  ASSERT_TRUE(term_.wait_until([&] { return highlighted_row(term_) == 8; }, "entry 3"));
  ASSERT_TRUE(term_.wait_stable());
  const ScreenModel before = snapshot(term_);
  for (const char* key : {"Left", "Right", "Ctrl+S", "Ctrl+D", "x", "Z", "a", "Tab", "Space",
                          "F1", "F10", "Ins", "Del", "Backspace", "Ctrl+Home", "Ctrl+End"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(term_.press(key));
    ASSERT_TRUE(term_.wait_stable());
    ASSERT_TRUE(term_.running());
    EXPECT_TRUE(screen_matches(term_, before));
  }
}

TEST_F(MainMenu, MessageLineShowsTheHighlightedEntrysMessageOverTheOldOne) {
  struct Case {
    const char* key;
    int row;
    std::string message;  // empty: the entry has none
  };
  // Most steps go to a shorter message than the one shown, or to none, so that leftovers of
  // the earlier one would show.
  const Case kCases[] = {
      {"3", 8, menu_message_of('3')},  {"4", 9, menu_message_of('4')},
      {"5", 10, menu_message_of('5')}, {"6", 11, ""},
      {"q", 20, menu_message_of('Q')}, {"0", 5, ""},
      {"R", 19, menu_message_of('R')}, {"8", 13, menu_message_of('8')},
      {"4", 9, menu_message_of('4')},  {"1", 6, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key);
    ASSERT_TRUE(term_.press(c.key));
    ASSERT_TRUE(term_.wait_until([&] { return highlighted_row(term_) == c.row; }, "the entry"));
    ASSERT_TRUE(term_.wait_stable());
    const std::string expected = c.message + std::string(kCols - c.message.size(), ' ');
    EXPECT_EQ(term_.row_text(kMessageRow), expected);
    for (int col = 0; col < static_cast<int>(c.message.size()); ++col)
      EXPECT_EQ(term_.attr(kMessageRow, col), 0x0E) << "column " << col;
  }
}

TEST_F(MainMenu, MessageLineIsBlankAtStartAndAfterARebuild) {
  for (int col = 0; col < kCols; ++col) EXPECT_EQ(term_.attr(kMessageRow, col), 0x07) << col;
  EXPECT_EQ(term_.row_text(kMessageRow), std::string(kCols, ' '));
  // Reindex has a message and returns to the menu by itself, which is then built afresh.
  ASSERT_TRUE(term_.press("R"));
  ASSERT_TRUE(term_.wait_text_at(kMessageRow, 0, menu_message_of('R')));
  ASSERT_TRUE(term_.press("Enter"));
  ASSERT_TRUE(wait_main_menu(term_, kEntry0Row));
  EXPECT_TRUE(main_menu_shown(term_, kEntry0Row, nullptr));
}

// Every action ends in a freshly built menu: after a hundred of them the screen is exactly the
// first drawing, so no window an action or a rebuild left open shows anywhere. The keys are
// typed ahead; the program reads them in turn. Entries 0 to 5, 7 and 8 run their record
// screens, which X leaves; entry 6 its sheet, whose two readings Ctrl+W ends before N declines
// to post and to go on; entry 9 opens the reports menu, which its Q entry leaves (an Esc typed
// ahead would join the next key as an Alt key).
TEST_F(MainMenu, AHundredActionsLeaveExactlyTheFirstDrawing) {
  const ScreenModel first = snapshot(term_);
  const std::vector<std::vector<const char*>> kActions = {
      {"0", "Enter", "X"}, {"1", "Enter", "X"}, {"2", "Enter", "X"}, {"3", "Enter", "X"},
      {"4", "Enter", "X"}, {"5", "Enter", "X"}, {"6", "Enter", "Ctrl+W", "Ctrl+W", "N", "N"},
      {"7", "Enter", "X"},
      {"8", "Enter", "X"}, {"9", "Enter", "Q", "Enter"}, {"R", "Enter"}, {"P", "Enter", "Space"},
  };
  constexpr int kCount = 100;
  // The last action is entry 3, whose message would stay on row 24 without the rebuild.
  ASSERT_STREQ(kActions[(kCount - 1) % kActions.size()][0], "3");
  for (int i = 0; i < kCount; ++i) {
    for (const char* key : kActions[i % kActions.size()]) ASSERT_TRUE(term_.press(key));
  }
  ASSERT_TRUE(term_.wait_stable());
  ASSERT_TRUE(term_.running());
  EXPECT_TRUE(screen_matches(term_, first));
  EXPECT_FALSE(term_.cursor().visible);
  ASSERT_TRUE(term_.press("Esc"));
  ASSERT_TRUE(term_.wait_exit());
  EXPECT_EQ(term_.exit_status(), ExitStatus::exited(0));
}

}  // namespace
}  // namespace e2e
