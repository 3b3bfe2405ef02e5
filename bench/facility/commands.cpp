// The benchmark drives the facility's commands directly (browser/browse_commands.h, private
// to browser/) on the state of the open run, as its command key filter does when a key
// arrives; keys that a dialog reads are pushed in first.
#include "bench/facility/commands.h"

#include <string>

#include "browser/browse_commands.h"
#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace facility_bench {

const std::vector<CommandInfo> kCommands = {
    {Command::kDown, "Down", "Down (scrolls a line)"},
    {Command::kPgDn, "PgDn", "PgDn (a page on)"},
    {Command::kPgUp, "PgUp", "PgUp (a page back)"},
    {Command::kBottom, "Bottom", "Bottom"},
    {Command::kTop, "Top", "Top"},
    {Command::kFindPresent, "FindPresent", "Find a present key"},
    {Command::kFindAbsent, "FindAbsent", "Find past the last key (box)"},
    {Command::kOrdering, "Ordering", "change of ordering"},
};

const std::vector<Order> kOrders = {
    {"CBA2", &ledger::CBA2}, {"CBA3", &ledger::CBA3}, {"CBA4", &ledger::CBA4}, {"CBA5", &ledger::CBA5}};

namespace {

// The key of the record in the middle of the table, as the Find dialog would be typed it.
std::string middle_key(const Order& order) {
  (void)dbase::go_record((dbase::record_count() + 1) / 2);
  const dbase::FieldHandle fields[] = {ledger::CASHREF2, ledger::CB_NO, ledger::NL_NO, ledger::VAT_CODE};
  for (std::size_t i = 0; i < kOrders.size(); ++i) {
    if (kOrders[i].index != order.index) continue;
    std::string text = dbase::field_text(fields[i]);
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
  }
  return {};
}

std::string g_present_key;

void push_typed(const std::string& text) {
  for (char c : text) platform::key_push_back(static_cast<unsigned char>(c));
  platform::key_push_back(platform::kKeyEnter);
}

// Untimed: back to where the command can go on (the end of the table was reached).
void restart(browser::BrowseState& s, Command command) {
  switch (command) {
    case Command::kDown:
    case Command::kPgDn:
      browser::go_top_record(s);
      browser::page_forward(s);  // the cursor on the last line: every Down scrolls
      break;
    case Command::kPgUp:
      browser::go_bottom_record(s);
      break;
    default:
      break;
  }
}

void run_once(browser::BrowseState& s, Command command, const Order& order, bool* flip) {
  switch (command) {
    case Command::kDown: browser::next_record(s); break;
    case Command::kPgDn: browser::page_forward(s); break;
    case Command::kPgUp: browser::page_back(s); break;
    case Command::kBottom: browser::go_bottom_record(s); break;
    case Command::kTop: browser::go_top_record(s); break;
    case Command::kFindPresent:
      push_typed(g_present_key);
      browser::find_command(s);
      break;
    case Command::kFindAbsent:
      push_typed(order.index == &ledger::CBA2 ? "~~~~~~" : "99999999");
      platform::key_push_back(' ');  // for the end-of-file box
      browser::find_command(s);
      break;
    case Command::kOrdering:
      // Into the order and out to record-number ordering, in turn, as the menu's choice does.
      dbase::select_index(*flip ? -1 : *order.index);
      *flip = !*flip;
      browser::redraw_after_ordering(s);
      break;
  }
  platform::screen_flush();
}

bool moves_to_an_end(Command command) {
  return command == Command::kDown || command == Command::kPgDn || command == Command::kPgUp;
}

// Untimed: away from where the command goes, so that each run changes what the screen shows
// (an unchanged screen would cost the terminal nothing).
void move_away(browser::BrowseState& s, Command command) {
  switch (command) {
    case Command::kTop:
    case Command::kFindPresent:
      browser::page_forward(s);
      browser::page_forward(s);
      break;
    case Command::kBottom:
      browser::page_back(s);
      browser::page_back(s);
      break;
    default:
      return;
  }
  platform::screen_flush();
}

bool moves_away_first(Command command) {
  return command == Command::kTop || command == Command::kBottom || command == Command::kFindPresent;
}

}  // namespace

void prepare(browser::BrowseState& s, const Order& order, Command command) {
  g_present_key = middle_key(order);
  dbase::select_index(*order.index);
  browser::redraw_after_ordering(s);
  browser::go_top_record(s);
  restart(s, command);
  platform::screen_flush();
}

void run(benchmark::State& bench, browser::BrowseState& s, const Order& order, Command command) {
  prepare(s, order, command);
  bool flip = false;
  for (auto _ : bench) {
    if (moves_away_first(command)) {
      bench.PauseTiming();
      move_away(s, command);
      bench.ResumeTiming();
    }
    const long before = s.current_record;
    const int line = s.current_line;
    run_once(s, command, order, &flip);
    if (moves_to_an_end(command) && s.current_record == before && s.current_line == line) {
      bench.PauseTiming();
      restart(s, command);
      bench.ResumeTiming();
    }
  }
  if (command == Command::kOrdering && flip) {
    dbase::select_index(-1);
    browser::redraw_after_ordering(s);
  }
}

}  // namespace facility_bench
