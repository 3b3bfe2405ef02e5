// Where the facility calls the per-record hook, on a headless terminal over three names: once
// for every line it paints (blank lines past the end of the table too), after the line's
// record is in the buffer and before the mark and the fields are drawn; and once after an
// accepted edit or addition, before the record is written, so that what the hook writes into
// the buffer is stored. Keys are pushed in; X leaves the facility.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "../platform/headless.h"
#include "browser/field_model.h"
#include "browser/record_browser.h"
#include "browser/record_form.h"
#include "core/frame.h"
#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "scratch_ledger.h"

namespace browser {
namespace {

using namespace ledger;

constexpr ListColumn kColumns[] = {{"Name", 1, &ALLNAMES, 1}, {"CB", 20, &CASHB_NO, 20}};
constexpr FormItem kForm[] = {{5, "Allnames ", 1, &ALLNAMES, 20}, {7, "Cashbook No", 1, &CASHB_NO, 20}};
int list_screen() { return paint_list(core::kNamesBrowseFrame, kColumns); }
int edit_form() { return paint_form(core::kNamesEditFrame, {kForm}); }

struct Call {
  int row;
  std::string name;  // ALLNAMES in the buffer, trailing blanks cut
};
std::vector<Call> g_calls;
bool g_set_cash_book = false;

std::string buffer_name() {
  std::string name = dbase::field_text(ALLNAMES);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// Records the call; writes "#" over the mark's column and the first field's, and "+" past the
// fields, which the facility's drawing then covers (the first two) or leaves (the third).
void recording_hook(int window, int row) {
  g_calls.push_back({row, buffer_name()});
  platform::window_select(window);
  platform::window_write(row, 0, "##");
  platform::window_write(row, 25, "+");
  if (g_set_cash_book) {
    ASSERT_EQ(dbase::write_field_integer(CASHB_NO, 42), 0);
    g_set_cash_book = false;
  }
}

class RecordHook : public platform::testing::HeadlessTerminal {
 protected:
  void SetUp() override {
    HeadlessTerminal::SetUp();
    ASSERT_TRUE(ledger_.created);
    dbase::select_table(NAMES1);
    for (const char* name : {"Bravo", "Alpha", "Charlie"}) {
      ASSERT_EQ(dbase::go_record(0), 0);
      ASSERT_EQ(dbase::write_field(ALLNAMES, name), 0);
      ASSERT_EQ(dbase::append(), 0);
    }
    ASSERT_EQ(dbase::flush(), 0);
    dbase::select_index(NAM1);
    ASSERT_GE(dbase::go_top(), 0);  // the facility starts on the record the table stands on
    g_calls.clear();
    g_set_cash_book = false;
    set_record_hook(recording_hook);
  }
  void TearDown() override {
    detail::set_key_source(nullptr);
    set_record_hook(nullptr);
    HeadlessTerminal::TearDown();
  }
  // The keys the entry fields' read gets, in turn; `look` sees the screen at the first. The
  // last key is given with the hook told to write into the buffer, as an accepted edit's
  // hook may.
  void read_keys(std::vector<int> keys, std::function<void()> look) {
    detail::set_key_source([keys, look, n = std::size_t{0}]() mutable {
      if (n == 0 && look) {
        platform::screen_flush();
        look();
      }
      if (n + 1 >= keys.size()) g_set_cash_book = true;
      return n < keys.size() ? keys[n++] : platform::kKeyEsc;
    });
  }
  // Runs the facility on the browse screen with these keys, then X.
  void run(std::initializer_list<int> keys) {
    for (int key : keys) platform::key_push_back(key);
    platform::key_push_back('X');
    run_record_browser(list_screen, edit_form, StartScreen::kBrowse);
  }
  // The hook's calls for the 17 lines of one paint from rows 3..19.
  static void expect_paint(const std::vector<Call>& calls, std::size_t from,
                           const std::vector<std::string>& names) {
    ASSERT_GE(calls.size(), from + 17);
    for (int line = 0; line < 17; ++line) {
      EXPECT_EQ(calls[from + line].row, 3 + line);
      const std::string want = line < static_cast<int>(names.size()) ? names[line] : "";
      EXPECT_EQ(calls[from + line].name, want) << "line " << line;
    }
  }
  std::string on_file(long record, dbase::FieldHandle field) {
    dbase::select_table(NAMES1);
    (void)dbase::go_record(record);
    return dbase::field_text(field);
  }
  testing::ScratchLedger ledger_;
};

TEST_F(RecordHook, EveryPaintedLineBlankOnesTooBeforeTheMarkAndTheFields) {
  // Modify, looked at when its read asks for the first key, left with Esc.
  bool looked = false;
  read_keys({platform::kKeyEsc}, [&] {
    looked = true;
    // Window (row 3, col 0) is screen (5, 52): the mark, then the name; line 3 is blank.
    EXPECT_EQ(text_at(5, 52, 6), " Alpha");
    EXPECT_EQ(text_at(5, 77, 1), "+");
    EXPECT_EQ(text_at(8, 52, 2), "  ");
    EXPECT_EQ(text_at(8, 77, 1), "+");
    EXPECT_EQ(text_at(21, 77, 1), "+");  // line 16, the last
  });
  run({'M'});
  EXPECT_TRUE(looked);
  // The first paint and the repaint after Esc; no call for the edit that was dropped.
  ASSERT_EQ(g_calls.size(), 34u);
  expect_paint(g_calls, 0, {"Alpha", "Bravo", "Charlie"});
  expect_paint(g_calls, 17, {"Alpha", "Bravo", "Charlie"});
}

TEST_F(RecordHook, AnAcceptedModifyCallsItOnceBeforeTheWrite) {
  read_keys({platform::kKeyEnter, platform::kKeyEnter}, nullptr);
  run({platform::kKeyDown, 'M'});
  // Paint, the edit of Bravo on line 1 (window row 4), the repaint.
  ASSERT_EQ(g_calls.size(), 35u);
  EXPECT_EQ(g_calls[17].row, 4);
  EXPECT_EQ(g_calls[17].name, "Bravo");
  expect_paint(g_calls, 18, {"Alpha", "Bravo", "Charlie"});
  EXPECT_EQ(on_file(1, CASHB_NO), "42");  // Bravo is record 1
  EXPECT_EQ(on_file(2, CASHB_NO), "  ");  // Alpha, never edited
}

TEST_F(RecordHook, AnAcceptedAdditionCallsItOnceBeforeTheAppend) {
  read_keys({'D', 'e', 'l', 't', 'a', platform::kKeyEnter, platform::kKeyEnter}, nullptr);
  run({'A'});
  // Paint, the new record on line 3 (window row 6), the repaint.
  ASSERT_EQ(g_calls.size(), 35u);
  EXPECT_EQ(g_calls[17].row, 6);
  EXPECT_EQ(g_calls[17].name, "Delta");
  expect_paint(g_calls, 18, {"Alpha", "Bravo", "Charlie", "Delta"});
  EXPECT_EQ(dbase::record_count(), 4);
  EXPECT_EQ(on_file(4, ALLNAMES), "Delta          ");
  EXPECT_EQ(on_file(4, CASHB_NO), "42");
}

TEST_F(RecordHook, AnAdditionLeftWithEscCallsItOnlyForTheRepaint) {
  read_keys({'D', platform::kKeyEsc}, nullptr);
  run({'A'});
  ASSERT_EQ(g_calls.size(), 34u);
  expect_paint(g_calls, 17, {"Alpha", "Bravo", "Charlie"});
  EXPECT_EQ(dbase::record_count(), 3);
}

}  // namespace
}  // namespace browser
