// The facility's command logic without a terminal: key sequences through the command key
// filter, on a run whose view notes what each line shows and answers the reads and dialogs
// from the sequence, over seven names. Each case gives the state the keys lead to: the
// current record and its line, what every line shows, the screen and what the menu loop
// does next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "browser/browse_commands.h"
#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "platform/keys.h"
#include "scratch_ledger.h"

namespace browser::testing {
namespace {

using namespace platform;
using enum CommandResult;

// The orderings a run may start in or change to: record numbers, or NAM1 (the names).
enum class Order { kByNumber, kByName };
using enum Order;

// One step of a sequence: a key the filter reads, or what the read or dialog that the key
// before opened answers.
struct Step {
  enum class Kind { kKey, kRead, kDialog, kOrdering };
  Step(int key) : key(key) {}  // a key (implicit, so that sequences read as lists of keys)
  Step(Kind kind) : kind(kind) {}
  Kind kind = Kind::kKey;
  int key = 0;                  // kKey; kRead: the key that ends the read
  const char* typed = nullptr;  // kRead: the name typed over the line's (nullptr: none)
  DialogResult dialog;          // kDialog
  Order order = kByNumber;      // kOrdering: the ordering chosen
  bool ctrl_c = false;          // kOrdering: left with Ctrl+C instead
};

Step typed(const char* name, int end_key) {
  Step s(Step::Kind::kRead);
  s.typed = name;
  s.key = end_key;
  return s;
}
Step dialog_shows(long record) {
  Step s(Step::Kind::kDialog);
  s.dialog = {DialogAction::kShowRecord, record, false};
  return s;
}
Step dialog_changes_nothing() {
  Step s(Step::Kind::kDialog);
  s.dialog = {DialogAction::kPlaceCursor};
  return s;
}
Step ordering(Order order) {
  Step s(Step::Kind::kOrdering);
  s.order = order;
  return s;
}
Step ordering_left_with_ctrl_c() {
  Step s(Step::Kind::kOrdering);
  s.ctrl_c = true;
  return s;
}
constexpr int kListWindow = 1, kFormWindow = 2;
int list_painter() { return kListWindow; }
int form_painter() { return kFormWindow; }

// The view: a browse screen of three lines (inner height 7) and an edit screen whose first
// field is on row 4; each painted row shows the name in the buffer, "*" before a deleted
// one, "" for a blank record.
class ScriptedView final : public BrowseView {
 public:
  std::deque<Step> script;
  BrowseState* run = nullptr;
  bool bar_in_front = true;
  std::map<int, std::string> rows;
  int window = 0;
  int cursor_row = -1;
  std::string toggle;  // the toggle text last shown
  int read_row = -1;   // the row of the last read
  int hooked = 0;      // calls of the per-record hook after an edit

  int read_key() override { return next(Step::Kind::kKey).key; }
  bool bar_reads_keys() override { return bar_in_front; }
  ScreenShape open_screen(Painter painter, ScreenMode mode) override {
    window = painter();
    rows.clear();
    if (mode == ScreenMode::kBrowse)
      return {.has_field = true, .field_row = -1, .field_column = 2, .inner_height = 7};
    return {.has_field = true, .field_row = 4, .field_column = 10, .inner_height = 20};
  }
  void close_screen() override { window = 0; }
  void show_toggle_text(const char* text) override { toggle = text; }
  void activate_screen() override {}
  void paint_line(int row) override {
    std::string name = dbase::field_text(ledger::ALLNAMES);
    name.erase(name.find_last_not_of(' ') + 1);
    rows[row] = (dbase::is_deleted() ? "*" : "") + name;
  }
  void place_cursor(int row, int) override { cursor_row = row; }
  void hide_pulldown() override {}
  // Types over the buffer in place, as the entry fields do (going to the record again
  // drops it).
  int read_line(int row) override {
    read_row = row;
    const Step s = next(Step::Kind::kRead);
    if (s.typed) {
      char* field = dbase::field_pointer(ledger::ALLNAMES);
      const std::size_t width = dbase::field_width(ledger::ALLNAMES);
      std::memset(field, ' ', width);
      std::memcpy(field, s.typed, std::min(width, std::strlen(s.typed)));
    }
    return s.key;
  }
  void run_record_hook(int row) override {
    ++hooked;
    EXPECT_EQ(row, read_row) << "the hook is called for the line edited";
  }
  void help_box() override { next(Step::Kind::kKey); }  // waits for a key
  DialogResult record_number_dialog(long, bool) override { return next(Step::Kind::kDialog).dialog; }
  DialogResult find_dialog() override { return next(Step::Kind::kDialog).dialog; }
  // As a choice in the ordering menu: the index selected, then the facility's callback.
  CommandResult run_ordering_menu() override {
    const Step s = next(Step::Kind::kOrdering);
    if (s.ctrl_c) return kLeave;
    dbase::select_index(s.order == kByName ? ledger::NAM1 : -1);
    ordering_chosen(*run);
    return kNextKey;
  }

 private:
  Step next(Step::Kind kind) {
    if (script.empty() || script.front().kind != kind) {
      ADD_FAILURE() << "the run asks for a step of kind " << static_cast<int>(kind)
                    << ", not the next in the sequence";
      return Step(kKeyCtrlC);
    }
    Step s = script.front();
    script.pop_front();
    return s;
  }
};

enum class Painters { kBoth, kEditOnly };

struct KeyCase {
  const char* name;
  // Where the run starts: seven names in NAM1 order on the browse screen.
  StartScreen start = StartScreen::kBrowse;
  Painters painters = Painters::kBoth;
  bool empty_table = false;
  Order order = kByName;
  bool in_pulldown = false;  // a pull-down reads the keys throughout
  std::vector<Step> steps = {};
  // Where the keys lead.
  long record = 0;                      // the current record (0 or -1: none)
  int line = 0;                         // the current line
  std::vector<std::string> lines = {};  // what each line shows, from the top
  CommandResult next = kNextKey;        // what the loop does after the last key
  std::vector<int> to_menu = {};        // the keys passed on to the menu, in order
  ScreenMode mode = ScreenMode::kBrowse;
  long records = 7;                     // records on file
  int abandoned = 0;                    // calls of the abandon hook
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Record numbers and names: in NAM1 order Alpha 2, Bravo 4, Charlie 6, Delta 1, Echo 5,
// Foxtrot 3, Golf 7.
constexpr const char* kNames[] = {"Delta", "Alpha", "Foxtrot", "Bravo", "Echo", "Charlie", "Golf"};

const KeyCase kCases[] = {
    // Moving.
    {.name = "StartsOnTheFirstRecord", .record = 2, .lines = {"Alpha", "Bravo", "Charlie"}},
    {.name = "DownMovesTheCursorWithinThePage", .steps = {kKeyDown, kKeyDown},
     .record = 6, .line = 2, .lines = {"Alpha", "Bravo", "Charlie"},
     .next = kToMenu, .to_menu = {kKeyDown, kKeyDown}},
    {.name = "DownOffThePageScrollsOneLine", .steps = {kKeyDown, kKeyDown, kKeyDown},
     .record = 1, .line = 2, .lines = {"Bravo", "Charlie", "Delta"},
     .next = kToMenu, .to_menu = {kKeyDown, kKeyDown, kKeyDown}},
    {.name = "UpOnTheFirstRecordChangesNothing", .steps = {kKeyUp},
     .record = 2, .lines = {"Alpha", "Bravo", "Charlie"}, .next = kToMenu, .to_menu = {kKeyUp}},
    {.name = "DownOnTheLastRecordChangesNothing", .steps = {'B', kKeyDown},
     .record = 7, .line = 2, .lines = {"Echo", "Foxtrot", "Golf"}, .next = kToMenu, .to_menu = {kKeyDown}},
    {.name = "UpOffThePageScrollsBack", .steps = {kKeyPgDn, kKeyPgDn, kKeyPgUp, kKeyUp},
     .record = 6, .lines = {"Charlie", "Delta", "Echo"}, .next = kToMenu, .to_menu = {kKeyUp}},
    {.name = "PgDnGoesToTheLastFilledLineFirst", .steps = {kKeyPgDn},
     .record = 6, .line = 2, .lines = {"Alpha", "Bravo", "Charlie"}},
    {.name = "PgDnThenTurnsAPage", .steps = {kKeyPgDn, kKeyPgDn},
     .record = 3, .line = 2, .lines = {"Delta", "Echo", "Foxtrot"}},
    {.name = "PgDnNearTheEndStopsOnTheLastRecord", .steps = {kKeyPgDn, kKeyPgDn, kKeyPgDn},
     .record = 7, .line = 2, .lines = {"Echo", "Foxtrot", "Golf"}},
    {.name = "PgUpGoesToTheFirstLineThenTurnsAPage", .steps = {'B', kKeyPgUp, kKeyPgUp},
     .record = 4, .lines = {"Bravo", "Charlie", "Delta"}},
    {.name = "PgUpNearTheTopStopsOnTheFirstRecord", .steps = {kKeyDown, kKeyDown, kKeyDown, kKeyPgUp, kKeyPgUp},
     .record = 2, .lines = {"Alpha", "Bravo", "Charlie"}, .to_menu = {kKeyDown, kKeyDown, kKeyDown}},
    {.name = "BottomPutsTheLastRecordOnTheLastLine", .steps = {kKeyAltB},
     .record = 7, .line = 2, .lines = {"Echo", "Foxtrot", "Golf"}},
    {.name = "TopAfterBottom", .steps = {'b', 't'}, .record = 2, .lines = {"Alpha", "Bravo", "Charlie"}},

    // Deleting and modifying.
    {.name = "DeleteMarksTheRecord", .steps = {kKeyDown, 'D'},
     .record = 4, .line = 1, .lines = {"Alpha", "*Bravo", "Charlie"}, .to_menu = {kKeyDown}},
    {.name = "UndeleteTakesTheMarkOff", .steps = {kKeyDown, kKeyAltD, kKeyDown, 'D', kKeyAltU},
     .record = 6, .line = 2, .lines = {"Alpha", "*Bravo", "Charlie"}, .to_menu = {kKeyDown, kKeyDown}},
    {.name = "ModifyWritesTheRecordAndKeepsItsLine", .steps = {kKeyDown, 'M', typed("Zulu", kKeyEnter)},
     .record = 4, .line = 1, .lines = {"Golf", "Zulu", ""}, .to_menu = {kKeyDown}},
    {.name = "ADeletedRecordCanBeModified", .steps = {'D', 'M', typed("Able", kKeyEnter)},
     .record = 2, .lines = {"*Able", "Bravo", "Charlie"}},
    {.name = "EscInAModifyWritesNothing", .steps = {'M', typed("Zulu", kKeyEsc)},
     .record = 2, .lines = {"Alpha", "Bravo", "Charlie"}, .abandoned = 1},
    {.name = "CtrlQInAModifyWritesNothing", .steps = {kKeyDown, kKeyAltM, typed("Zulu", kKeyCtrlQ)},
     .record = 4, .line = 1, .lines = {"Alpha", "Bravo", "Charlie"}, .to_menu = {kKeyDown}, .abandoned = 1},
    {.name = "LeavingAModifyWithPgDnSavesThenPages", .steps = {'M', typed("Able", kKeyPgDn)},
     .record = 6, .line = 2, .lines = {"Able", "Bravo", "Charlie"}},
    {.name = "LeavingAModifyWithAltDSavesThenDeletes", .steps = {'M', typed("Able", kKeyAltD)},
     .record = 2, .lines = {"*Able", "Bravo", "Charlie"}},
    {.name = "LeavingAModifyWithDownSavesAndStays", .steps = {'M', typed("Able", kKeyDown)},
     .record = 2, .lines = {"Able", "Bravo", "Charlie"}},
    {.name = "LeavingAModifyWithTabGivesTheMenuTab", .steps = {'M', typed("Able", kKeyTab)},
     .record = 2, .lines = {"Able", "Bravo", "Charlie"}, .next = kToMenu, .to_menu = {kKeyTab}},

    // Adding.
    {.name = "AddOnAFullScreenEditsTheLastLine", .steps = {'A', typed("Hotel", kKeyEnter)},
     .record = 8, .line = 2, .lines = {"Foxtrot", "Golf", "Hotel"}, .records = 8},
    {.name = "AnAddBeforeEveryRecordShowsTheTopOfTheOrder", .steps = {'A', typed("Aaron", kKeyEnter)},
     .record = 4, .line = 2, .lines = {"Aaron", "Alpha", "Bravo"}, .records = 8},
    {.name = "EscInAnAddAddsNothing", .steps = {kKeyDown, 'A', typed("Hotel", kKeyEsc)},
     .record = 4, .line = 1, .lines = {"Alpha", "Bravo", "Charlie"}, .to_menu = {kKeyDown}, .abandoned = 1},
    {.name = "AddCopyAppendsTheCurrentRecord", .order = kByNumber, .steps = {'C', typed(nullptr, kKeyEnter)},
     .record = 8, .line = 2, .lines = {"Charlie", "Golf", "Delta"}, .records = 8},
    {.name = "LeavingAnAddWithPgUpAddsThenPages", .order = kByNumber,
     .steps = {'B', kKeyAltA, typed("Hotel", kKeyPgUp)},
     .record = 6, .lines = {"Charlie", "Golf", "Hotel"}, .records = 8},

    // Screens.
    {.name = "EShowsTheCurrentRecordOnTheEditScreen", .steps = {kKeyDown, kKeyDown, 'E'},
     .record = 6, .lines = {"Charlie"}, .to_menu = {kKeyDown, kKeyDown}, .mode = ScreenMode::kEdit},
    {.name = "ZShowsItFirstOnTheBrowseScreen", .steps = {kKeyDown, kKeyDown, 'E', kKeyAltZ},
     .record = 6, .lines = {"Charlie", "Delta", "Echo"}, .to_menu = {kKeyDown, kKeyDown}},
    {.name = "ZOnTheBrowseScreenDoesNothing", .steps = {kKeyDown, 'Z'},
     .record = 4, .line = 1, .lines = {"Alpha", "Bravo", "Charlie"}, .to_menu = {kKeyDown}},
    {.name = "EOnTheEditScreenDoesNothing", .start = StartScreen::kEdit, .steps = {kKeyDown, 'E', kKeyAltE},
     .record = 4, .lines = {"Bravo"}, .to_menu = {kKeyDown}, .mode = ScreenMode::kEdit},
    {.name = "OnTheEditScreenTheKeysStepOneRecord", .start = StartScreen::kEdit,
     .steps = {kKeyPgDn, kKeyPgDn, kKeyDown, kKeyPgUp, kKeyUp},
     .record = 4, .lines = {"Bravo"}, .next = kToMenu, .to_menu = {kKeyDown, kKeyUp},
     .mode = ScreenMode::kEdit},
    {.name = "WithAnEditPainterOnlyZDoesNothing", .start = StartScreen::kEdit, .painters = Painters::kEditOnly,
     .steps = {'Z', kKeyAltZ, kKeyPgDn}, .record = 4, .lines = {"Bravo"}, .mode = ScreenMode::kEdit},

    // Dialogs and orderings.
    {.name = "ARecordNumberShowsThatRecordFirst", .steps = {kKeyDown, 'R', dialog_shows(5)},
     .record = 5, .lines = {"Echo", "Foxtrot", "Golf"}, .to_menu = {kKeyDown}},
    {.name = "ARecordNumberDialogLeftChangesNothing", .steps = {kKeyDown, kKeyAltR, dialog_changes_nothing()},
     .record = 4, .line = 1, .lines = {"Alpha", "Bravo", "Charlie"}, .to_menu = {kKeyDown}},
    {.name = "AFindShowsTheRecordFirst", .steps = {'F', dialog_shows(6)},
     .record = 6, .lines = {"Charlie", "Delta", "Echo"}},
    {.name = "HelpWaitsForAKeyAndChangesNothing", .steps = {kKeyDown, 'H', ' '},
     .record = 4, .line = 1, .lines = {"Alpha", "Bravo", "Charlie"}, .to_menu = {kKeyDown}},
    // A choice closes the ordering menu (Esc), then redraws.
    {.name = "ANewOrderingKeepsTheRecordOnItsLine", .steps = {kKeyDown, 'S', ordering(kByNumber)},
     .record = 4, .line = 1, .lines = {"Foxtrot", "Bravo", "Echo"}, .to_menu = {kKeyDown, kKeyEsc}},
    {.name = "ANewOrderingWithFewerRecordsBeforeStartsAtTheTop", .order = kByNumber,
     .steps = {kKeyDown, kKeyAltS, ordering(kByName)},
     .record = 4, .line = 1, .lines = {"Alpha", "Bravo", "Charlie"}, .to_menu = {kKeyDown, kKeyEsc}},
    {.name = "CtrlCInTheOrderingMenuLeaves", .steps = {'S', ordering_left_with_ctrl_c()},
     .record = 2, .lines = {"Alpha", "Bravo", "Charlie"}, .next = kLeave},

    // Leaving, and the keys the menu gets.
    {.name = "XLeaves", .steps = {kKeyDown, 'x'},
     .record = 4, .line = 1, .lines = {"Alpha", "Bravo", "Charlie"}, .next = kLeave, .to_menu = {kKeyDown}},
    {.name = "AltXLeaves", .steps = {kKeyAltX},
     .record = 2, .lines = {"Alpha", "Bravo", "Charlie"}, .next = kLeave},
    {.name = "OtherKeysGoToTheMenu", .steps = {kKeyDown, kKeyEnter, kKeyLeft, kKeyEsc, 'Q', kKeyHome},
     .record = 4, .line = 1, .lines = {"Alpha", "Bravo", "Charlie"},
     .next = kToMenu, .to_menu = {kKeyDown, kKeyEnter, kKeyLeft, kKeyEsc, 'Q', kKeyHome}},
    {.name = "InAPulldownLettersAndArrowsGoToTheMenu", .in_pulldown = true,
     .steps = {'M', 'd', 'X', kKeyDown, kKeyDown},
     .record = 2, .lines = {"Alpha", "Bravo", "Charlie"},
     .next = kToMenu, .to_menu = {'M', 'D', 'X', kKeyDown, kKeyDown}},
    {.name = "InAPulldownAltLettersAndPagingRunTheirCommands", .in_pulldown = true,
     .steps = {kKeyPgDn, kKeyAltD, kKeyAltM, typed("Zulu", kKeyEnter)},
     .record = 6, .line = 2, .lines = {"Foxtrot", "Golf", "*Zulu"}},
    {.name = "InAPulldownAltXLeaves", .in_pulldown = true, .steps = {kKeyAltX},
     .record = 2, .lines = {"Alpha", "Bravo", "Charlie"}, .next = kLeave},

    // An empty table. Every paint of blank lines leaves the current record at -1, the other
    // "none".
    {.name = "AnEmptyTableShowsBlankLines", .empty_table = true,
     .steps = {'M', 'D', 'U', 'T', 'B', kKeyPgDn},
     .record = -1, .lines = {"", "", ""}, .records = 0},
    {.name = "AnAddOnAnEmptyTableEditsTheFirstLine", .empty_table = true,
     .steps = {'A', typed("Alpha", kKeyEnter)}, .record = 1, .lines = {"Alpha", "", ""}, .records = 1},
};

// Reads that end otherwise than with Esc or Ctrl+Q.
int accepted_reads(const std::vector<Step>& steps) {
  return static_cast<int>(std::count_if(steps.begin(), steps.end(), [](const Step& s) {
    return s.kind == Step::Kind::kRead && s.key != kKeyEsc && s.key != kKeyCtrlQ;
  }));
}

int g_abandoned = 0;
void count_abandon() { ++g_abandoned; }

class KeySequence : public ::testing::TestWithParam<KeyCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ledger_.created);
    dbase::select_table(ledger::NAMES1);
    if (!GetParam().empty_table) {
      for (const char* name : kNames) {
        (void)dbase::go_record(0);
        (void)dbase::write_field(ledger::ALLNAMES, name);
        ASSERT_EQ(dbase::append(), 0);
      }
      ASSERT_EQ(dbase::flush(), 0);
    }
    dbase::select_index(GetParam().order == kByName ? ledger::NAM1 : -1);
    (void)dbase::go_top();
    g_abandoned = 0;
    set_abandon_hook(count_abandon);
  }
  void TearDown() override { set_abandon_hook(nullptr); }

  // The keys through the filter as the menu asks for them, until none is left to read or
  // one ends the run; what the loop does after the last. Keys passed on go to to_menu_.
  CommandResult drive(BrowseState& s) {
    CommandResult last = kNextKey;
    while (!view_.script.empty() || s.pending_key != 0 || s.leave_menu) {
      const int key = take_key(s);
      last = handle_key(s, key);
      if (last == kToMenu) to_menu_.push_back(key);
      if (last == kLeave) break;
    }
    return last;
  }

  std::vector<std::string> lines_shown(const BrowseState& s) {
    std::vector<std::string> lines;
    for (int i = 0; i < s.lines_on_screen; ++i) {
      const auto row = view_.rows.find(s.first_line_row + i);
      lines.push_back(row == view_.rows.end() ? "(not painted)" : row->second);
    }
    return lines;
  }

  ScratchLedger ledger_;
  ScriptedView view_;
  std::vector<int> to_menu_;
};

TEST_P(KeySequence, LeadsToItsState) {
  const KeyCase& c = GetParam();
  BrowseState s;
  s.view = &view_;
  view_.run = &s;
  view_.script.assign(c.steps.begin(), c.steps.end());
  view_.bar_in_front = !c.in_pulldown;
  start_run(s, c.painters == Painters::kBoth ? list_painter : nullptr, form_painter, c.start);
  EXPECT_EQ(drive(s), c.next);
  EXPECT_EQ(to_menu_, c.to_menu);
  EXPECT_TRUE(view_.script.empty()) << view_.script.size() << " steps left unread";
  EXPECT_EQ(s.current_record, c.record);
  EXPECT_EQ(s.current_line, c.line);
  EXPECT_EQ(lines_shown(s), c.lines);
  EXPECT_EQ(s.mode, c.mode);
  EXPECT_EQ(view_.window, c.mode == ScreenMode::kEdit ? kFormWindow : kListWindow);
  EXPECT_STREQ(s.toggle_text, c.mode == ScreenMode::kEdit ? "Browse" : "Edit  ");
  if (!view_.toggle.empty()) {
    EXPECT_EQ(view_.toggle, s.toggle_text);
  }
  EXPECT_EQ(view_.cursor_row, s.first_line_row + s.current_line) << "the cursor marks the current line";
  EXPECT_EQ(dbase::record_count(), c.records);
  EXPECT_EQ(g_abandoned, c.abandoned);
  EXPECT_EQ(view_.hooked, accepted_reads(c.steps)) << "once for each edit accepted";
  EXPECT_EQ(s.pending_key, 0);
  EXPECT_FALSE(s.leave_menu);
  finish_run(s);
  EXPECT_TRUE(ledger_.errors.empty()) << "the table library reported " << ledger_.errors.front();
}

INSTANTIATE_TEST_SUITE_P(Keys, KeySequence, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace browser::testing
