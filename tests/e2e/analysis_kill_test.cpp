// The program posting sheet after sheet is killed with SIGKILL at a random moment, round after
// round. Right after each kill every record the cash book counts is whole, one of the records
// typed; once the program has started again (finishing a posting the kill cut off), the cash
// book holds whole sheets only, in the order they were typed, every index agrees with it, and
// the folder holds the ledger's files only (no journal, no draft of one).
//
// VARNHOLT_SHEET_KILL_ROUNDS sets the number of rounds (8 unless set; make test-kill runs 200).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ledger/audit_log.h"
#include "ledger/ledger.h"
#include "tests/dbase/scratch_dir.h"
#include "tests/e2e/analysis_fixture.h"
#include "tests/e2e/disk_check.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"

namespace e2e {
namespace {

constexpr int kSheetsPerRound = 4;
constexpr std::string_view kCutOffTitle = "The posting of an analysis sheet was cut off";

int rounds() {
  const char* text = std::getenv("VARNHOLT_SHEET_KILL_ROUNDS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 8;
}

// Sheet k of round r: four lines and the VAT line, all filled, under a reference of its own.
SheetInput kill_sheet(int r, int k) {
  SheetInput s{.reference = "R" + std::to_string(r) + "S" + std::to_string(k), .cash_book = 1 + k,
               .date = "010226", .period = 1 + r % 12};
  for (int n = 1; n <= 4; ++n)
    s.lines.push_back({"Line " + std::to_string(n), n % 2 ? 10.0 * n + r : 0, n % 2 ? 0 : 5.25 * n + k,
                       100 * n + r % 10, n % 10});
  s.vat_line = {"", 1.75 + k, 2.5 + r, 900 + k, 5};
  return s;
}

std::vector<CashRecord> sheet_records(const SheetInput& s) {
  std::vector<CashRecord> out;
  for (const LineInput& line : s.lines) out.push_back(line_record(s, line, "20260201"));
  out.push_back(vat_line_record(s, "20260201"));
  return out;
}

// Types the round's sheets ahead, each posted and followed by the next.
testing::AssertionResult type_round(Terminal& term, int r) {
  for (int k = 0; k < kSheetsPerRound; ++k) {
    const SheetInput sheet = kill_sheet(r, k);
    testing::AssertionResult typed = type_sheet(term, sheet, false);
    // The VAT line's code typed ends the first reading; Ctrl+W the second.
    if (typed) typed = term.type(std::to_string(sheet.vat_line.vat_code));
    if (typed) typed = term.press_keys({"Ctrl+W", "Y", "Y"});
    if (!typed) return typed;
  }
  return testing::AssertionSuccess();
}

// Every counted record is one the rounds so far typed.
testing::AssertionResult records_whole(const DbfImage& cashbook, const std::vector<CashRecord>& typed) {
  if (!cashbook.valid) return testing::AssertionFailure() << "CASHB1.DBF does not add up";
  for (std::size_t i = 0; i < cashbook.records.size(); ++i) {
    const CashRecord r = cash_record(cashbook.records[i]);
    if (cashbook.records[i][0] != ' ' || std::find(typed.begin(), typed.end(), r) == typed.end())
      return testing::AssertionFailure() << "record " << i + 1 << " is not a record typed: "
                                         << testing::PrintToString(r);
  }
  return testing::AssertionSuccess();
}

// The cash book as whole sheets: each of five records that a typed sheet gives, in order.
testing::AssertionResult whole_sheets(const DbfImage& cashbook, const std::vector<std::vector<CashRecord>>& sheets,
                                      std::size_t* next_sheet) {
  std::size_t at = 0;
  *next_sheet = 0;
  while (at < cashbook.records.size()) {
    // Sheets come in the order typed, though a killed round leaves some out.
    while (*next_sheet < sheets.size() && cash_record(cashbook.records[at]) != sheets[*next_sheet][0]) ++*next_sheet;
    if (*next_sheet == sheets.size())
      return testing::AssertionFailure() << "record " << at + 1 << " starts no sheet typed after the one before";
    for (const CashRecord& expected : sheets[*next_sheet]) {
      if (at >= cashbook.records.size() || cash_record(cashbook.records[at]) != expected)
        return testing::AssertionFailure() << "the sheet from record " << at + 1 - (&expected - &sheets[*next_sheet][0])
                                           << " is not whole";
      ++at;
    }
    ++*next_sheet;
  }
  return testing::AssertionSuccess();
}

// Starts the program, lets it finish what a kill left, and ends it.
testing::AssertionResult start_and_end(const TempDir& dir, bool* finished_posting) {
  Terminal term;
  testing::AssertionResult done = term.start(Launch(varnholt_path()).in(dir.path()).at("2026-02-01 09:05:03"));
  if (!done) return done;
  done = term.wait_until([&] { return term.find(kCutOffTitle) || highlighted_row(term) == kEntry0Row; },
                         "the main menu or the box of a finished posting");
  if (!done) return done;
  *finished_posting = term.find(kCutOffTitle);
  if (*finished_posting) {
    done = term.wait_stable();
    if (done) done = term.press("Space");
    if (!done) return done;
  }
  done = wait_main_menu(term);
  if (done) done = term.press("Esc");
  if (done) done = term.wait_exit();
  return done;
}

TEST(AnalysisKill, AKilledPostingLeavesWholeRecordsAndTheNextStartWholeSheets) {
  TempDir dir;
  ASSERT_TRUE(make_ledger(dir.path()));
  std::mt19937 random(20260201);
  std::vector<CashRecord> typed;
  std::vector<std::vector<CashRecord>> sheets;
  std::chrono::milliseconds longest{0};
  long finished = 0, part_sheets = 0, drafts_left = 0;
  const char* const* names = ledger::ledger_file_names();
  std::set<std::string> ledger_files(names, names + ledger::kLedgerFiles);
  ledger_files.insert(ledger::kAuditLogName);
  for (int r = 0; r < rounds(); ++r) {
    SCOPED_TRACE(testing::Message() << "round " << r);
    for (int k = 0; k < kSheetsPerRound; ++k) {
      sheets.push_back(sheet_records(kill_sheet(r, k)));
      typed.insert(typed.end(), sheets.back().begin(), sheets.back().end());
    }
    Terminal term;
    ASSERT_TRUE(start_varnholt(term, dir.path()));
    ASSERT_TRUE(open_sheet(term));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(type_round(term, r));
    if (r == 0) {
      // The first round runs to its end, to learn how long a round's posting takes.
      ASSERT_TRUE(term.wait_until(
          [&] { return read_dbf(dir.file("CASHB1.DBF")).header_count == 5 * kSheetsPerRound; }, "the round posted"));
      longest = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    } else {
      std::uniform_int_distribution<long> moment(0, longest.count());
      std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
    }
    term.send_signal(SIGKILL);
    ASSERT_TRUE(term.wait_exit());
    EXPECT_EQ(term.exit_status(), ExitStatus::signalled(SIGKILL));
    const DbfImage at_kill = read_dbf(dir.file("CASHB1.DBF"));
    ASSERT_TRUE(records_whole(at_kill, typed));
    drafts_left += dir.exists(ledger::kPostingJournalDraft);
    part_sheets += at_kill.records.size() % 5 != 0;
    bool finished_posting = false;
    ASSERT_TRUE(start_and_end(dir, &finished_posting));
    finished += finished_posting;
    const DbfImage cashbook = read_dbf(dir.file("CASHB1.DBF"));
    std::size_t next_sheet = 0;
    ASSERT_TRUE(whole_sheets(cashbook, sheets, &next_sheet));
    ASSERT_EQ(indexes_agree(dir.path(), cashbook, kCashbookIndexes), "ok");
    // No journal and no work file: the folder holds the ledger's files only.
    EXPECT_EQ(testing_support::folder_files(dir.path()), ledger_files);
  }
  const DbfImage cashbook = read_dbf(dir.file("CASHB1.DBF"));
  std::printf("sheet kill loop: %d rounds, %ld killed with a sheet part posted, %ld postings finished by the next "
              "start, %ld killed while the journal was written (its draft left, gone after the next start), %zu "
              "sheets of %zu typed in the cash book whole, none in part (a round of %d sheets took %lld ms)\n",
              rounds(), part_sheets, finished, drafts_left, cashbook.records.size() / 5, sheets.size(),
              kSheetsPerRound, static_cast<long long>(longest.count()));
}

}  // namespace
}  // namespace e2e
