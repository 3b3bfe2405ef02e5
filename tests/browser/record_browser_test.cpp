// The facility with fewer parts, on a headless terminal over three names: with an edit
// painter only (no toggle item, E and Z do nothing, paging steps one record) and on a table
// without an open index (no Find item; F and S do nothing). The screen is looked at while
// Modify's read waits for its first key, which is Esc.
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
#include "scratch_ledger.h"

namespace browser {
namespace {

using namespace ledger;

constexpr ListColumn kColumns[] = {{"Name", 1, &ALLNAMES, 1}};
constexpr FormItem kForm[] = {{5, "Allnames ", 1, &ALLNAMES, 20}};
int list_screen() { return paint_list(core::kNamesBrowseFrame, kColumns); }
int edit_form() { return paint_form(core::kNamesEditFrame, {kForm}); }

class FewerParts : public platform::testing::HeadlessTerminal {
 protected:
  void SetUp() override {
    HeadlessTerminal::SetUp();
    ASSERT_TRUE(ledger_.created);
    dbase::select_table(NAMES1);
    for (const char* name : {"Alpha", "Bravo", "Charlie"}) {
      ASSERT_EQ(dbase::go_record(0), 0);
      ASSERT_EQ(dbase::write_field(ALLNAMES, name), 0);
      ASSERT_EQ(dbase::append(), 0);
    }
    ASSERT_EQ(dbase::flush(), 0);
    set_record_hook(do_nothing_hook);
  }
  void TearDown() override {
    detail::set_key_source(nullptr);
    HeadlessTerminal::TearDown();
  }
  // Runs the facility with `keys` then X; every Modify's read looks at the screen (the bar,
  // the edit form's name) and ends with Esc.
  void run(Painter browse, Painter edit, StartScreen start, std::initializer_list<int> keys) {
    seen_.clear();
    detail::set_key_source([this]() {
      platform::screen_flush();
      seen_.push_back({text_at(0, 0, 60), text_at(7, 21, 7)});
      return platform::kKeyEsc;
    });
    for (int key : keys) platform::key_push_back(key);
    platform::key_push_back('X');
    run_record_browser(browse, edit, start);
  }
  struct Seen {
    std::string bar;
    std::string name;
  };
  std::vector<Seen> seen_;
  testing::ScratchLedger ledger_;
};

std::string bar_of(std::initializer_list<const char*> items) {
  std::string bar(60, ' ');
  int col = 1;
  for (std::string item : items) {
    bar.replace(col, item.size(), item);
    col += static_cast<int>(item.size()) + 3;
  }
  return bar;
}

TEST_F(FewerParts, WithAnEditPainterOnlyThereIsNoToggleAndPagingStepsOneRecord) {
  dbase::select_index(NAM1);
  ASSERT_GE(dbase::go_top(), 0);
  run(nullptr, edit_form, StartScreen::kEdit,
      {'M', 'Z', 'M', platform::kKeyAltZ, 'E', 'M', platform::kKeyPgDn, 'M', platform::kKeyPgDn,
       platform::kKeyPgDn, 'M', platform::kKeyPgUp, 'M', platform::kKeyDown, 'M'});
  const char* names[] = {"Alpha  ", "Alpha  ", "Alpha  ", "Bravo  ", "Charlie", "Bravo  ", "Charlie"};
  ASSERT_EQ(seen_.size(), std::size(names));
  EXPECT_EQ(seen_[0].bar, bar_of({"Help", "Modify", "Add", "Position", "Find", "Exit"}));
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(seen_[i].name, names[i]) << i;
}

TEST_F(FewerParts, WithoutAnOpenIndexThereIsNoFindAndFAndSDoNothing) {
  (void)dbase::close_all();
  ASSERT_GE(dbase::open_table("NAMES1"), 0);
  ASSERT_TRUE(dbase::table_indexes().empty());
  ALLNAMES = dbase::field_by_name("ALLNAMES");
  ASSERT_GE(dbase::go_top(), 0);
  run(list_screen, edit_form, StartScreen::kEdit, {'F', 'S', platform::kKeyAltF, 'M'});
  ASSERT_EQ(seen_.size(), 1u);  // F and S asked for no key
  EXPECT_EQ(seen_[0].bar, bar_of({"Help", "Modify", "Add", "Position", "Browse", "Exit"}));
  EXPECT_EQ(seen_[0].name, "Alpha  ");
}

}  // namespace
}  // namespace browser
