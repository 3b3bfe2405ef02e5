// Every screen that changes a record, and a tool, on the cash-book fixture: each change made
// in the real program (or the tool) is found afterwards in AUDIT.LOG with its screen's actor,
// its table and record number, and the record's bytes as they stood on disk before and after;
// a pack lists the records it removed with their bytes. Every record that changed on disk is
// one of the entries, and the entries there before are left as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/ledger.h"
#include "tests/e2e/analysis_fixture.h"
#include "tests/e2e/audit_fixture.h"
#include "tests/e2e/cashbook_fixture.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/names_fixture.h"
#include "tests/e2e/record_screens.h"

namespace e2e {
namespace {

// The steps of a drive, taken in turn until one fails: that failure is the result.
class Steps {
 public:
  explicit Steps(Terminal& term) : term_(term) {}
  Steps& step(const std::function<testing::AssertionResult()>& next) {
    if (result_) result_ = next();
    return *this;
  }
  Steps& keys(std::initializer_list<std::string_view> names) {
    const std::vector<std::string_view> list(names);
    return step([&] {
      for (std::string_view key : list)
        if (testing::AssertionResult pressed = term_.press(key); !pressed) return pressed;
      return term_.wait_stable();
    });
  }
  Steps& type(std::string_view text) {
    return step([&] { return term_.type(text); });
  }
  // Waits for the text, then for the screen to settle.
  Steps& shows(int row, int col, std::string_view text) {
    return step([&] {
      testing::AssertionResult shown = term_.wait_text_at(row, col, text);
      return shown ? term_.wait_stable() : shown;
    });
  }
  Steps& shows(std::string_view text) {
    return step([&] {
      testing::AssertionResult shown = term_.wait_text(text);
      return shown ? term_.wait_stable() : shown;
    });
  }
  Steps& enter(char entry) {
    return step([&] { return enter_from_main_menu(term_, entry); });
  }
  Steps& leave() {
    return step([&] { return leave_to_main_menu(term_); });
  }
  operator testing::AssertionResult() const { return result_; }

 private:
  Terminal& term_;
  testing::AssertionResult result_ = testing::AssertionSuccess();
};

// Tables by their place in kTableFiles.
constexpr int kOptions = 0, kCashBook = 1, kNames = 2;

// A change the case makes: its kind ('C', 'A' or 'P'), table and record number (0 for 'P').
struct Change {
  char kind;
  int table;
  long recno;
};

using Prepare = int (*)(LedgerSession& ledger);            // 0, or < 0
using Drive = testing::AssertionResult (*)(Terminal& term, const TempDir& dir);

struct ScreenChange {
  const char* name;
  const char* actor;
  Prepare prepare;       // changes of the fixture before the case (not logged), or nullptr
  bool in_program;       // the drive starts in the main menu and ends there; else it runs a tool
  Drive drive;
  std::vector<Change> changes;  // in the order the log holds them
};

void PrintTo(const ScreenChange& c, std::ostream* out) { *out << c.name; }

// Where the cash-book entry forms show the reference (cashbook_fixture.h).
constexpr int kRefRow = screen_row(2), kRefCol = screen_col(20);

testing::AssertionResult rename_first_name(Terminal& t, const TempDir&) {
  return Steps(t).enter('1').keys({"M", "Ctrl+Y"}).type("Bank Current").keys({"Enter", "Enter", "Enter"})
      .shows(kEditNameRow, kEditFieldCol, "Bank Current").leave();
}

// CHQ002 to cash book 5 and nominal account 5.
testing::AssertionResult change_book_and_nominal(Terminal& t, const TempDir&) {
  return Steps(t).enter('2').keys({"PgDn"}).shows(kRefRow, kRefCol, "CHQ002").keys({"M", "Enter", "Ctrl+Y", "5"})
      .type("\r\r\r\r\r\r\r\r\r").keys({"Ctrl+Y", "5", "Enter", "Enter"})
      .shows(screen_row(3), screen_col(50), "Petty Cash").leave();
}

testing::AssertionResult add_non_vat_item(Terminal& t, const TempDir&) {
  return Steps(t).enter('3').keys({"A"}).type("NVT001").type("1\r").type("200126").type("1\rCash sale\r")
      .type("25.5\r\r").type("200").keys({"Enter"}).shows(kRefRow, kRefCol, "NVT001").leave();
}

testing::AssertionResult add_gross_item(Terminal& t, const TempDir&) {
  return Steps(t).enter('4').keys({"A"}).type("INV100").type("1\r").type("150126").type("1\rSales invoice\r")
      .type("5").type("117.5\r").type("\r\r\r\r\r").type("200").keys({"Enter"})
      .shows(screen_row(9), screen_col(5), "  100.00").leave();
}

testing::AssertionResult mark_first_item(Terminal& t, const TempDir&) {
  return Steps(t).enter('5').shows(kRefRow, kRefCol, "CHQ001").keys({"D"}).leave();
}

int mark_chq002(LedgerSession& ledger) { return ledger.mark(ledger::CASHB1, 3); }

testing::AssertionResult recall_marked_item(Terminal& t, const TempDir&) {
  return Steps(t).enter('0').keys({"PgDn"}).shows(kRefRow, kRefCol, "CHQ002").keys({"U"}).leave();
}

testing::AssertionResult post_sheet(Terminal& t, const TempDir&) {
  SheetInput sheet{.reference = "SHEET1", .cash_book = 1, .date = "150126", .period = 10};
  sheet.lines = {{"Joinery", 100, 0, 200, 5}, {"Timber", 0, 40, 5, 1}};
  sheet.vat_line = {"", 17.5, 7, 900, 0};
  return Steps(t).step([&] { return open_sheet(t); }).step([&] { return type_sheet(t, sheet); })
      .keys({"1", "Esc"})  // the VAT line's code ends the first reading; Esc the second
      .step([&] { return answer(t, "Y", "N"); });
}

testing::AssertionResult mark_reconciled(Terminal& t, const TempDir&) {
  return Steps(t).step([&] { return t.press_keys({"7", "Enter"}); }).shows(" Reconcile Cashbook  ")
      .keys({"M", "Enter", "Enter", "Enter", "Ctrl+Y", "2", "Enter", "Enter", "Enter", "Enter", "Enter"})
      .shows(5, screen_col(20), " 2").leave();
}

// VAT1, the tenth field of the options form, to 15.20.
testing::AssertionResult change_vat1(Terminal& t, const TempDir&) {
  return Steps(t).enter('8').keys({"M"})
      .type("\r\r\r\r\r\r\r\r\r").keys({"Ctrl+Y", "1", "5", ".", "2"}).type("\r\r\r\r\r\r\r\r\r")
      .shows(13, 26, "15.20").leave();
}

int mark_for_pack(LedgerSession& ledger) {
  if (ledger.mark(ledger::CASHB1, 2) != 0) return -1;
  return ledger.mark(ledger::NAMES1, 4);
}

testing::AssertionResult pack(Terminal& t, const TempDir&) {
  return Steps(t).step([&] { return t.press_keys({"P", "Enter"}); })
      .shows(12, 27, "Press a key to continue...!").keys({"Space"}).step([&] { return wait_main_menu(t); });
}

// A statement of cash book 1 that pays CHQ001 and banks DEP001, both marked cleared in
// period 3.
testing::AssertionResult reconcile_statement(Terminal&, const TempDir& dir) {
  if (dir.write_file("s.csv",
                     "Date,Description,Amount\n05/01/2026,Cheque CHQ001,-58.75\n10/01/2026,Takings,117.50\n") != 0)
    return testing::AssertionFailure() << "cannot write the statement";
  const ToolRun run = run_tool(dir, tool_path("varnholt-reconcile"),
                               {".", "--cash-book", "1", "--statement", "s.csv", "--period", "3", "--apply"});
  if (run.status != 0 || run.out.find("Marked 2 items cleared in period 3.") == std::string::npos)
    return testing::AssertionFailure() << testing::PrintToString(run);
  return testing::AssertionSuccess();
}

const ScreenChange kScreenChanges[] = {
    {"NamesEdit", "varnholt entry 1", nullptr, true, rename_first_name, {{'C', kNames, 1}}},
    {"CashbookEdit", "varnholt entry 2", nullptr, true, change_book_and_nominal, {{'C', kCashBook, 3}}},
    {"NonVatAdd", "varnholt entry 3", nullptr, true, add_non_vat_item, {{'A', kCashBook, 5}}},
    {"GrossAdd", "varnholt entry 4", nullptr, true, add_gross_item, {{'A', kCashBook, 5}}},
    {"NetDeletionMark", "varnholt entry 5", nullptr, true, mark_first_item, {{'C', kCashBook, 1}}},
    {"BrowseRecall", "varnholt entry 0", mark_chq002, true, recall_marked_item, {{'C', kCashBook, 3}}},
    {"SheetPosting", "varnholt entry 6", nullptr, true, post_sheet,
     {{'A', kCashBook, 5}, {'A', kCashBook, 6}, {'A', kCashBook, 7}}},
    {"ReconcileMark", "varnholt entry 7", nullptr, true, mark_reconciled, {{'C', kCashBook, 1}}},
    {"OptionsEdit", "varnholt entry 8", nullptr, true, change_vat1, {{'C', kOptions, 1}}},
    {"Pack", "varnholt entry P", mark_for_pack, true, pack, {{'P', kCashBook, 0}, {'P', kNames, 0}}},
    {"ReconcileTool", "varnholt-reconcile", nullptr, false, reconcile_statement,
     {{'C', kCashBook, 1}, {'C', kCashBook, 2}}},
};

std::string describe(const std::vector<ledger::AuditEntry>& entries) {
  std::string text;
  for (const ledger::AuditEntry& e : entries)
    text += "\n  entry " + std::to_string(e.id) + " '" + std::string(1, e.kind) + "' " + e.table + " record " +
            std::to_string(e.recno) + " by \"" + e.actor + "\"";
  return text.empty() ? "\n  (none)" : text;
}

bool packs(const ScreenChange& c, int table) {
  return std::any_of(c.changes.begin(), c.changes.end(),
                     [&](const Change& ch) { return ch.kind == 'P' && ch.table == table; });
}

bool lists(const ScreenChange& c, int table, long recno) {
  return std::any_of(c.changes.begin(), c.changes.end(),
                     [&](const Change& ch) { return ch.kind != 'P' && ch.table == table && ch.recno == recno; });
}

class EveryChange : public ::testing::TestWithParam<ScreenChange> {
 protected:
  TempDir dir_;
  Terminal term_;
};

TEST_P(EveryChange, IsInTheLogWithItsActorTableRecordAndBytes) {
  const ScreenChange& c = GetParam();
  ASSERT_TRUE(make_cashbook_ledger(dir_.path()));
  if (c.prepare) {
    LedgerSession ledger(dir_.path());
    ASSERT_EQ(c.prepare(ledger), 0);
    ASSERT_TRUE(ledger.ok());
  }
  const std::vector<DbfImage> before = read_tables(dir_.path());
  const LogSeen old_log = read_log(dir_.path());
  ASSERT_EQ(old_log.fault, "");

  Maker by{c.actor};
  if (c.in_program) {
    ASSERT_TRUE(start_varnholt(term_, dir_.path()));
    ASSERT_TRUE(c.drive(term_, dir_));
    ASSERT_TRUE(term_.press("Esc"));
    ASSERT_TRUE(term_.wait_exit());
    EXPECT_EQ(term_.exit_status(), ExitStatus::exited(0));
  } else {
    by.from = std::time(nullptr);
    ASSERT_TRUE(c.drive(term_, dir_));
    by.to = std::time(nullptr);
  }

  const std::vector<DbfImage> after = read_tables(dir_.path());
  const LogSeen log = read_log(dir_.path());
  ASSERT_EQ(log.fault, "");
  ASSERT_GE(log.entries.size(), old_log.entries.size());
  for (std::size_t i = 0; i < old_log.entries.size(); ++i) {
    EXPECT_EQ(log.entries[i].id, old_log.entries[i].id);
    EXPECT_EQ(log.entries[i].after, old_log.entries[i].after) << "entry " << log.entries[i].id;
  }
  const std::vector<ledger::AuditEntry> added(log.entries.begin() + static_cast<long>(old_log.entries.size()),
                                              log.entries.end());
  EXPECT_EQ(added.size(), c.changes.size()) << "the new entries:" << describe(added);
  for (std::size_t i = 0; i < added.size() && added.size() == c.changes.size(); ++i) {
    const Change& ch = c.changes[i];
    SCOPED_TRACE(testing::Message() << "change " << i + 1 << " of " << kTableFiles[ch.table]);
    EXPECT_EQ(added[i].id, (i == 0 ? (old_log.entries.empty() ? 0 : old_log.entries.back().id) : added[i - 1].id) + 1);
    if (ch.kind == 'P') {
      EXPECT_TRUE(entry_is_pack(added[i], by, ch.table, before[ch.table]));
      continue;
    }
    const std::vector<std::string>& was = before[ch.table].records;
    const std::vector<std::string>& now = after[ch.table].records;
    ASSERT_LE(ch.recno, static_cast<long>(now.size()));
    const std::string old_bytes = ch.kind == 'A' ? std::string() : was.at(ch.recno - 1);
    EXPECT_TRUE(entry_is_change(added[i], by, ch.table, ch.recno, old_bytes, now[ch.recno - 1]));
  }
  // The case's changes are every change on disk: each record that differs, or is new, is one
  // of them; a packed table holds its unmarked records.
  for (int t : {kOptions, kCashBook, kNames}) {
    SCOPED_TRACE(kTableFiles[t]);
    ASSERT_TRUE(after[t].valid);
    if (packs(c, t)) {
      EXPECT_EQ(after[t].records, live_records(before[t]));
      continue;
    }
    const std::vector<std::string>& was = before[t].records;
    const std::vector<std::string>& now = after[t].records;
    ASSERT_GE(now.size(), was.size());
    for (std::size_t r = 0; r < now.size(); ++r) {
      const bool changed = r >= was.size() || was[r] != now[r];
      EXPECT_EQ(changed, lists(c, t, static_cast<long>(r + 1))) << "record " << r + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryChange, ::testing::ValuesIn(kScreenChanges),
                         [](const testing::TestParamInfo<ScreenChange>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
