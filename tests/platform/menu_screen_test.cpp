// Menus run on a headless terminal: the key filter plays the user, and looks at the screen
// each time the menu waits for a key.
#include <functional>
#include <string>
#include <vector>

#include "headless.h"
#include "platform/colours.h"
#include "platform/keys.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace platform {
namespace {

// One step of a script: look at the screen, then answer with a key.
struct Step {
  std::function<void()> check;
  int key;
};
std::vector<Step> g_script;
std::size_t g_next_step = 0;

int scripted_keys() {
  if (g_next_step >= g_script.size()) {
    ADD_FAILURE() << "the menu asked for more keys than the script has";
    return kKeyCtrlC;
  }
  const Step& step = g_script[g_next_step++];
  if (step.check) step.check();
  return step.key;
}

std::vector<std::string> g_actions;  // what the actions saw, in order
int g_menu = -1;

class MenuScreen : public testing::HeadlessTerminal {
 protected:
  void SetUp() override {
    HeadlessTerminal::SetUp();
    g_script.clear();
    g_next_step = 0;
    g_actions.clear();
    menu_set_key_filter(scripted_keys);
  }
  void TearDown() override {
    menu_set_key_filter(nullptr);
    EXPECT_EQ(g_next_step, g_script.size()) << "keys of the script left unread";
    HeadlessTerminal::TearDown();
  }
};

// A main menu: three lines, entries 0-8, a gap, entry 9, lines, P R Q; 35-character texts.
struct Row {
  const char* text;
  int hot;
  const char* message;
};
const Row kRows[] = {
    {"Use cursor keys and press enter    ", 0, nullptr},
    {"", 0, nullptr},
    {"Enter or Browse:-", 0, nullptr},
    {"0 Browse Cashbook                  ", '0', nullptr},
    {"1 Names                            ", '1', nullptr},
    {"2 Cashbook                         ", '2', nullptr},
    {"3 Cashbook >> NON VAT              ", '3', "The Reports include VAT but should be nil values"},
    {"4 Cashbook -- Gross amounts        ", '4', "Calculates Net & VAT"},
    {"5 Cashbook -- Net  amounts         ", '5', "Calculates Net VAT"},
    {"6 Multiple Cashbook Analysis Entry ", '6', nullptr},
    {"7 Reconcile Cashbook               ", '7', nullptr},
    {"8 Options & Setup VAT etc          ", '8', "Modify option before reviewing reports"},
    {"", 0, nullptr},
    {"9 Reports Menu                     ", '9', nullptr},
    {"", 0, nullptr},
    {"Other:-", 0, nullptr},
    {"P Pack items awaiting deletion     ", 'P', nullptr},
    {"R Reindex Options,Cashbook & Names ", 'R', nullptr},
    {"Q Quit                             ", 'Q', "Remember to make a backup copy of your data today!"},
};

void record_entry_action() {
  g_actions.push_back("entry current=" + std::to_string(window_current() == menu_window(g_menu)));
}

void close_menu_window_action() {
  // What a main-menu action does first: take the menu down.
  window_deactivate(kCurrentWindow);
  window_close(kCurrentWindow);
  g_actions.push_back("closed");
}

int build_main_menu(MenuAction action) {
  const int m = menu_create();
  for (const Row& r : kRows) {
    const int e = r.hot ? menu_add_item(m, r.text, r.hot) : menu_add_line(m, r.text);
    if (r.hot) menu_item_action(m, e, action);
    if (r.message) menu_item_message(m, e, r.message);
  }
  menu_layout_vertical(m, 1, 20);
  menu_border(m, kBorderDoubleTop, kColourBorder);
  menu_title(m, " Varnholt v6e ", kColourTitle);
  g_menu = m;
  return m;
}

TEST_F(MenuScreen, AVerticalMenuItsColoursAndItsMessageLine) {
  const int m = build_main_menu(record_entry_action);
  g_script = {
      {[&] {
         EXPECT_EQ(byte_at(1, 20), 0xD5);
         EXPECT_EQ(byte_at(1, 58), 0xB8);
         EXPECT_EQ(byte_at(21, 20), 0xD4);
         EXPECT_EQ(byte_at(21, 58), 0xBE);
         EXPECT_EQ(byte_at(2, 20), 0xB3);
         EXPECT_EQ(byte_at(1, 21), 0xCD);
         EXPECT_EQ(attr_at(1, 20), kColourBorder);
         EXPECT_EQ(text_at(1, 32, 14), " Varnholt v6e ");
         EXPECT_TRUE(run_has_attr(1, 32, 14, kColourTitle));
         // Lines and entries from inner column 1 over their text; the rest window colour.
         EXPECT_EQ(text_at(2, 22, 35), kRows[0].text);
         EXPECT_TRUE(run_has_attr(2, 22, 35, kColourMenuItem));
         EXPECT_EQ(attr_at(2, 21), kColourWindow);
         EXPECT_EQ(attr_at(2, 57), kColourWindow);
         EXPECT_TRUE(run_has_attr(3, 21, 37, kColourWindow));  // the empty line
         EXPECT_TRUE(run_has_attr(4, 22, 17, kColourMenuItem));
         EXPECT_TRUE(run_has_attr(4, 39, 18, kColourWindow));
         EXPECT_TRUE(run_has_attr(5, 22, 35, kColourHighlight));  // entry 0 highlighted
         EXPECT_TRUE(run_has_attr(6, 22, 35, kColourMenuItem));
         EXPECT_EQ(text_at(20, 22, 6), "Q Quit");
         // No message yet: row 24 untouched.
         EXPECT_TRUE(run_has_attr(24, 0, 80, kColourScreen));
       },
       '3'},
      {[&] {
         EXPECT_TRUE(run_has_attr(8, 22, 35, kColourHighlight));
         EXPECT_TRUE(run_has_attr(5, 22, 35, kColourMenuItem));
         EXPECT_EQ(text_at(24, 0, 48), kRows[6].message);
         EXPECT_TRUE(run_has_attr(24, 0, 48, kColourMessageLine));
         EXPECT_EQ(attr_at(24, 48), kColourScreen);
       },
       '4'},
      {[&] {
         // The shorter message is padded over the longer one before it.
         EXPECT_EQ(text_at(24, 0, 48), std::string("Calculates Net & VAT") + std::string(28, ' '));
         EXPECT_TRUE(run_has_attr(24, 0, 48, kColourMessageLine));
       },
       '6'},
      {[&] {
         EXPECT_EQ(text_at(24, 0, 20), std::string(20, ' '));
         EXPECT_TRUE(run_has_attr(24, 0, 20, kColourMessageLine));
         EXPECT_TRUE(run_has_attr(11, 22, 35, kColourHighlight));
       },
       kKeyEnter},
  };
  EXPECT_EQ(menu_run(m), 9);  // entry 6 is row 9
  EXPECT_EQ(g_actions, (std::vector<std::string>{"entry current=1"}));
  EXPECT_EQ(menu_last_key(m), kKeyEnter);
  EXPECT_TRUE(window_is_shown(menu_window(m)));
  EXPECT_EQ(menu_close(m), 0);
}

TEST_F(MenuScreen, EscAndCtrlCLeaveAndHotKeysOnlyMove) {
  const int m = build_main_menu(record_entry_action);
  g_script = {{nullptr, 'q'},
              {[&] { EXPECT_EQ(menu_current(m), 18); }, 'q'},
              {[&] { EXPECT_EQ(menu_current(m), 18); }, kKeyDown},
              {[&] { EXPECT_EQ(menu_current(m), 3); }, kKeyEsc}};
  EXPECT_EQ(menu_run(m), kMenuLeft);
  EXPECT_EQ(menu_last_key(m), kKeyEsc);
  EXPECT_TRUE(g_actions.empty());
  g_script.push_back({nullptr, kKeyCtrlC});
  EXPECT_EQ(menu_run(m), kMenuLeft);
  EXPECT_EQ(menu_last_key(m), kKeyCtrlC);
  menu_close(m);
}

TEST_F(MenuScreen, AnActionMayCloseTheMenuWindow) {
  const int windows = window_count();
  for (int round = 0; round < 3; ++round) {
    const int m = build_main_menu(close_menu_window_action);
    g_script.push_back({nullptr, kKeyEnd});
    g_script.push_back({nullptr, kKeyEnter});
    EXPECT_EQ(menu_run(m), 18);
    EXPECT_EQ(menu_close(m), 0);
  }
  EXPECT_EQ(g_actions.size(), 3u);
  EXPECT_EQ(window_count(), windows);
}

TEST_F(MenuScreen, AFilterThatHandlesAKeyMakesTheMenuAskAgain) {
  const int m = build_main_menu(record_entry_action);
  g_script = {{nullptr, 0}, {nullptr, 0}, {nullptr, kKeyEsc}};
  EXPECT_EQ(menu_run(m), kMenuLeft);
  menu_close(m);
}

// --- a pull-down bar like the browse screens' ---

int g_bar = -1;

void count_action() { g_actions.push_back("item " + std::to_string(menu_current(menu_running()))); }

void hide_front_action() {
  // Takes the open pull-down off the screen; the menu must show it again.
  window_deactivate(window_front());
  g_actions.push_back("hidden");
}

struct Bar {
  int bar, modify, add, find, ordering;
};

Bar build_bar() {
  Bar b{};
  b.modify = menu_create();
  for (auto [text, hot] : {std::pair{"Modify Record", 'M'}, {"Delete Record", 'D'},
                           {"Undelete Record", 'U'}})
    menu_item_action(b.modify, menu_add_item(b.modify, text, hot), count_action);
  b.add = menu_create();
  menu_item_action(b.add, menu_add_item(b.add, "Add Blank", 'A'), count_action);
  menu_item_action(b.add, menu_add_item(b.add, "Add Copy", 'C'), hide_front_action);
  b.ordering = menu_create();
  for (const char* text : {"Record Number Ordering", "CBA2.NDX", "CBA3.NDX", "CBA4.NDX"})
    menu_item_action(b.ordering, menu_add_item(b.ordering, text, kHotKeyFirstChar), count_action);
  b.find = menu_create();
  menu_item_action(b.find, menu_add_item(b.find, "Find", 'F'), count_action);
  menu_item_submenu(b.find, menu_add_item(b.find, "Select Record Ordering Index", 'S'), b.ordering);
  b.bar = menu_create();
  menu_add_item(b.bar, "Help", 0);
  menu_item_submenu(b.bar, menu_add_item(b.bar, "Modify", 0), b.modify);
  menu_item_submenu(b.bar, menu_add_item(b.bar, "Add", 0), b.add);
  menu_add_item(b.bar, "Position", 0);
  menu_item_submenu(b.bar, menu_add_item(b.bar, "Find", 0), b.find);
  menu_add_item(b.bar, "Exit", 0);
  menu_layout_bar(b.bar, 0, 1, 3);
  menu_exit_keys(b.bar, {kKeyCtrlC});
  g_bar = b.bar;
  return b;
}

void close_bar(const Bar& b) {
  for (int m : {b.bar, b.modify, b.add, b.find, b.ordering}) EXPECT_EQ(menu_close(m), 0);
}

TEST_F(MenuScreen, PullDownsOpenBelowTheBarAndCloseSideways) {
  const Bar b = build_bar();
  g_script = {
      {[&] {
         EXPECT_EQ(text_at(0, 1, 4), "Help");
         EXPECT_TRUE(run_has_attr(0, 1, 4, kColourHighlight));
         EXPECT_EQ(text_at(0, 8, 6), "Modify");
         EXPECT_TRUE(run_has_attr(0, 8, 6, kColourMenuItem));
         EXPECT_EQ(attr_at(0, 0), kColourWindow);
         EXPECT_TRUE(run_has_attr(0, 5, 3, kColourWindow));
         EXPECT_EQ(text_at(0, 17, 3), "Add");
         EXPECT_EQ(text_at(0, 23, 8), "Position");
       },
       kKeyEsc},  // Esc means nothing on the bar
      {nullptr, kKeyRight},
      {[&] { EXPECT_TRUE(run_has_attr(0, 8, 6, kColourHighlight)); }, kKeyEnter},
      {[&] {
         EXPECT_NE(window_front(), menu_window(b.bar));
         EXPECT_EQ(byte_at(1, 7), 0xDA);  // single-line box under "Modify"
         EXPECT_EQ(byte_at(1, 25), 0xBF);
         EXPECT_EQ(byte_at(5, 7), 0xC0);
         EXPECT_EQ(attr_at(1, 7), kColourBorder);
         EXPECT_EQ(text_at(2, 9, 13), "Modify Record");
         EXPECT_EQ(attr_at(2, 9), kColourHighlight | kAttrBright);  // its hot letter
         EXPECT_TRUE(run_has_attr(2, 10, 12, kColourHighlight));
         EXPECT_EQ(text_at(3, 9, 13), "Delete Record");
         EXPECT_TRUE(run_has_attr(3, 9, 13, kColourMenuItem));
       },
       'd'},  // a hot key chooses at once in a pull-down; the pull-down stays
      {[&] {
         EXPECT_EQ(g_actions, (std::vector<std::string>{"item 1"}));
         EXPECT_EQ(attr_at(3, 9), kColourHighlight | kAttrBright);
         EXPECT_TRUE(run_has_attr(3, 10, 12, kColourHighlight));
         EXPECT_EQ(byte_at(1, 7), 0xDA);
       },
       kKeyRight},
      {[&] {
         // Closed, what it covered is back, and the bar moved on without opening "Add".
         EXPECT_EQ(window_front(), menu_window(b.bar));
         EXPECT_EQ(attr_at(1, 7), kColourScreen);
         EXPECT_TRUE(run_has_attr(0, 17, 3, kColourHighlight));
         EXPECT_TRUE(run_has_attr(0, 8, 6, kColourMenuItem));
       },
       kKeyEnter},
      {[&] { EXPECT_EQ(byte_at(1, 16), 0xDA); }, kKeyEsc},
      {[&] {
         EXPECT_EQ(window_front(), menu_window(b.bar));
         EXPECT_TRUE(run_has_attr(0, 17, 3, kColourHighlight));
       },
       kKeyCtrlS},  // back to "Modify"
      {nullptr, kKeyEnter},
      {[&] { EXPECT_EQ(byte_at(1, 7), 0xDA); }, kKeyCtrlC},  // ends the pull-down and the bar
  };
  EXPECT_EQ(menu_run(b.bar), kMenuLeft);
  EXPECT_EQ(menu_last_key(b.bar), kKeyCtrlC);
  close_bar(b);
}

TEST_F(MenuScreen, ABarEntryWithoutActionOrPullDownEndsTheBar) {
  const Bar b = build_bar();
  g_script = {{nullptr, kKeyLeft},  // wraps round to "Exit"
              {[&] {
                 EXPECT_EQ(text_at(0, 41, 4), "Exit");
                 EXPECT_TRUE(run_has_attr(0, 41, 4, kColourHighlight));
               },
               kKeyEnter}};
  EXPECT_EQ(menu_run(b.bar), 5);
  close_bar(b);
}

TEST_F(MenuScreen, APullDownTakenDownByItsActionComesBack) {
  const Bar b = build_bar();
  g_script = {{nullptr, kKeyRight},
              {nullptr, kKeyRight},
              {nullptr, kKeyEnter},  // the Add pull-down
              {nullptr, 'c'},        // its action takes the pull-down off the screen
              {[&] {
                 EXPECT_EQ(g_actions, (std::vector<std::string>{"hidden"}));
                 EXPECT_EQ(byte_at(1, 16), 0xDA);  // shown again before the next key
                 EXPECT_NE(window_front(), menu_window(b.bar));
               },
               kKeyEsc},
              {nullptr, kKeyCtrlC}};
  EXPECT_EQ(menu_run(b.bar), kMenuLeft);
  close_bar(b);
}

// A bar item's text changed while one of its pull-downs runs shows at once with menu_redraw;
// the pull-down's window stays current.
TEST_F(MenuScreen, ABarRedrawnWhileItsPullDownRunsShowsItsNewText) {
  const Bar b = build_bar();
  g_script = {{nullptr, kKeyRight},
              {nullptr, kKeyEnter},  // the Modify pull-down
              {[&] {
                 const int pulldown = window_current();
                 EXPECT_EQ(menu_item_text(b.bar, 0, "Pleh"), 0);
                 EXPECT_EQ(text_at(0, 1, 4), "Help");
                 EXPECT_EQ(menu_redraw(b.bar), 0);
                 EXPECT_EQ(window_current(), pulldown);
               },
               kKeyDown},
              {[&] {
                 EXPECT_EQ(text_at(0, 1, 4), "Pleh");
                 EXPECT_TRUE(run_has_attr(0, 1, 4, kColourMenuItem));
                 EXPECT_TRUE(run_has_attr(0, 8, 6, kColourHighlight));  // Modify, still highlighted
                 EXPECT_EQ(text_at(3, 9, 13), "Delete Record");
               },
               kKeyCtrlC}};
  EXPECT_EQ(menu_run(b.bar), kMenuLeft);
  EXPECT_EQ(menu_redraw(12345), kErrNoMenu);
  close_bar(b);
}

TEST_F(MenuScreen, APullDownOfAPullDownOpensBesideIt) {
  const Bar b = build_bar();
  WindowRect find_box{};
  g_script = {
      {nullptr, kKeyEnd},
      {nullptr, kKeyLeft},   // "Find"
      {nullptr, kKeyEnter},  // the Find pull-down
      {[&] { ASSERT_TRUE(window_outer_rect(window_front(), &find_box)); }, 's'},
      {[&] {
         // The ordering menu stands beside the Find pull-down (on its left: there is no
         // room on the right), its first entry level with "Select Record Ordering Index".
         EXPECT_EQ(find_box, (WindowRect{1, 33, 4, 64}));
         WindowRect r{};
         ASSERT_TRUE(window_outer_rect(window_front(), &r));
         EXPECT_EQ(r.right, find_box.left - 1);
         EXPECT_EQ(r.top + 1, find_box.top + 2);
         EXPECT_EQ(text_at(r.top + 1, r.left + 2, 22), "Record Number Ordering");
       },
       'c'},  // first-letter hot key: the next C entry, chosen at once
      {[&] { EXPECT_EQ(g_actions, (std::vector<std::string>{"item 1"})); }, 'c'},
      {[&] { EXPECT_EQ(g_actions.back(), "item 2"); }, kKeyLeft},
      {[&] {
         // Left ended both pull-downs; the bar moved to "Position".
         EXPECT_EQ(window_front(), menu_window(b.bar));
         EXPECT_TRUE(run_has_attr(0, 23, 8, kColourHighlight));
       },
       kKeyRight},
      {nullptr, kKeyEnter},
      {[&] { EXPECT_EQ(menu_current(b.find), 0); }, kKeyDown},  // opened on its first entry
      {nullptr, kKeyEnter},  // reopens the ordering menu: it kept its highlight
      {[&] { EXPECT_EQ(menu_current(b.ordering), 2); }, kKeyEsc},
      {[&] { EXPECT_EQ(menu_running(), b.find); }, kKeyEsc},
      {[&] { EXPECT_EQ(menu_running(), b.bar); }, kKeyCtrlC},
  };
  EXPECT_EQ(menu_run(b.bar), kMenuLeft);
  EXPECT_EQ(menu_running(), -1);
  close_bar(b);
}

}  // namespace
}  // namespace platform
