// A full disk under the real program: varnholt runs under a file-size limit (ulimit -f, which
// fails every write that would reach past the limit, in any file, as a full disk fails it) and
// is made to accept an edit, add a record, accept the options, post an analysis sheet, pack
// and reindex. Each step
// either goes through whole (what it wrote is on disk) or shows the error box with its code,
// after which the program goes on; then the ledger is byte for byte as it was before the step,
// but for the change flag in a table's header, which a failed change that could not be sure
// it took everything back leaves set (the next opening rebuilds the indexes). Either way the
// program leaves as usual and varnholt-setup --check finds the ledger sound.
//
// A limit of 0 fails every write; the others fall inside the ledger's files, so that a step
// fails part way, after some of its writes went through (a record written, a block of an
// index half written). `make test` runs a few limits; VARNHOLT_DISK_LIMITS=sweep runs one
// every 64 bytes up to a little past the largest file (make test-kill), or give a list
// ("0,600,4096").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ledger/ledger.h"
#include "tests/e2e/analysis_fixture.h"
#include "tests/e2e/disk_check.h"
#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"
#include "tests/e2e/step_driver.h"

namespace e2e {
namespace {

using Files = std::map<std::string, std::string>;

Files folder_files(const TempDir& dir) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    files[entry.path().filename().string()] = dir.read_file(entry.path().filename().string());
  return files;
}

std::string changed(const Files& a, const Files& b) {
  std::string out;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) out += name + " ";
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) out += name + "(new) ";
  return out;
}

// One step through the real program, from the main menu back to it.
struct Step {
  const char* name;
  // The keys, then whatever boxes come, until the step is over (back on the facility's screen
  // or the main menu, then out to the menu).
  std::function<testing::AssertionResult(Terminal&, std::vector<SeenBox>*)> run;
  // How the files stand against those before the step: "" when as they must be, whether it
  // failed (a box came) or went through; else what is wrong.
  std::function<std::string(const Files& before, const Files& after, bool failed)> judge;
};
void PrintTo(const Step& step, std::ostream* out) { *out << step.name; }

// The records of a table file's bytes, through a scratch file.
DbfImage image_of(const std::string& bytes) {
  TempDir scratch;
  if (scratch.write_file("T.DBF", bytes) != 0) return {};
  return read_dbf(scratch.file("T.DBF"));
}

// The files with the change flag of each table (header byte 14) cleared. A failed change that
// the library cannot be sure it took back whole (a write of what it replaced failed too)
// leaves the flag set, so that the next opening rebuilds the indexes: the ledger reads as it
// did all the same.
Files without_change_flags(Files files) {
  for (auto& [name, bytes] : files)
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".DBF") == 0 && bytes.size() > 14) bytes[14] = '\0';
  return files;
}

// A change of one record: on failure every file as before; else `file` differs in its records
// and `mark` is in them.
std::string one_record(const Files& before, const Files& after, bool failed, const char* file,
                       const std::string& mark) {
  if (failed) {
    const std::string differ = changed(without_change_flags(before), without_change_flags(after));
    return differ.empty() ? "" : "changed by a failed step: " + differ;
  }
  for (const std::string& record : image_of(after.at(file)).records)
    if (record.find(mark) != std::string::npos) return "";
  return std::string("the step went through without a box, but ") + file + " has no record with " + mark;
}

// The demo ledger, with every tenth item and the second name marked for deletion, so that
// Pack has work to do.
struct Counts {
  long items = 0, marked_items = 0, names = 0;
};
Counts g_counts;

const std::vector<std::vector<std::string>> kGroups = {
    {"OPTION1.DBF", "OPT1.NDX"},
    {"CASHB1.DBF", "CBA2.NDX", "CBA3.NDX", "CBA4.NDX", "CBA5.NDX"},
    {"NAMES1.DBF", "NAM1.NDX", "NAM2.NDX", "NAM3.NDX"}};

// Pack: each table with its indexes as it was, or packed (the marked records gone).
std::string packed_or_as_before(const Files& with_flags_before, const Files& with_flags_after, bool) {
  const Files before = without_change_flags(with_flags_before), after = without_change_flags(with_flags_after);
  const long live[] = {1, g_counts.items - g_counts.marked_items, g_counts.names - 1};
  std::string out;
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    bool same = true;
    for (const std::string& f : kGroups[g]) same = same && before.at(f) == after.at(f);
    if (same) continue;
    const DbfImage table = image_of(after.at(kGroups[g][0]));
    if (table.header_count != live[g] || static_cast<long>(table.records.size()) != live[g])
      out += kGroups[g][0] + " neither as before nor packed (" + std::to_string(table.header_count) + " records); ";
  }
  return out;
}

// Reindex: the tables as they were, whatever it could rebuild.
std::string tables_as_before(const Files& with_flags_before, const Files& with_flags_after, bool) {
  const Files before = without_change_flags(with_flags_before), after = without_change_flags(with_flags_after);
  std::string out;
  for (const auto& group : kGroups)
    if (before.at(group[0]) != after.at(group[0])) out += group[0] + " changed by Reindex; ";
  return out;
}

// An analysis sheet of two lines and the VAT line, posted from entry 6. A failure stops the
// posting at that line: the lines before it stay posted, and a box says which.
const std::vector<std::string> kSheetDetails = {"Line one", "Line two", "VAT Recd/Paid"};
std::string g_posted_text;  // the box's "Posted:" line, when it came

testing::AssertionResult post_sheet(Terminal& t, std::vector<SeenBox>* boxes) {
  if (auto r = open_sheet(t); !r) return r;
  SheetInput sheet{.reference = "SHEET1", .cash_book = 1, .date = "150126", .period = 1};
  sheet.lines = {{kSheetDetails[0], 10, 0, 100, 0}, {kSheetDetails[1], 0, 20, 200, 0}};
  sheet.vat_line = {"", 0, 3.5, 900, 1};
  if (auto r = type_sheet(t, sheet); !r) return r;
  if (auto r = press_each(t, {"1", "Esc"}); !r) return r;  // the VAT code ends the first reading
  if (auto r = wait_box(t, kPostTitle); !r) return r;
  if (auto r = t.press("Y"); !r) return r;
  g_posted_text.clear();
  const auto more_question = [](const Terminal& term) { return term.find(std::string(kMoreTitle)); };
  for (int i = 0; i < 20 && !more_question(t); ++i) {
    if (auto r = see_through(t, [&](const Terminal& term) { return more_question(term) || term.find("Posting stopped"); },
                             boxes);
        !r)
      return r;
    int row = 0, col = 0;
    if (t.find("Posted:     ", &row, &col)) {
      g_posted_text = t.text(row, col, 40);
      if (auto r = t.press("Space"); !r) return r;
    }
  }
  if (auto r = t.press("N"); !r) return r;
  return see_through(t, menu_up, boxes);
}

// The sheet's records after those before, in their order: all of them when it went through,
// the first few (fewer than all, as the box said) when it failed; every other table as it was.
std::string sheet_posted(const Files& with_flags_before, const Files& with_flags_after, bool failed) {
  const Files before = without_change_flags(with_flags_before), after = without_change_flags(with_flags_after);
  const DbfImage was = image_of(before.at("CASHB1.DBF")), is = image_of(after.at("CASHB1.DBF"));
  if (is.records.size() < was.records.size() ||
      !std::equal(was.records.begin(), was.records.end(), is.records.begin()))
    return "the items before the sheet changed";
  const std::size_t posted = is.records.size() - was.records.size();
  if (posted > kSheetDetails.size()) return std::to_string(posted) + " records posted";
  for (std::size_t i = 0; i < posted; ++i)
    if (record_field(is.records[was.records.size() + i], 19, 15).rfind(kSheetDetails[i], 0) != 0)
      return "record " + std::to_string(i + 1) + " of the sheet is not its line " + std::to_string(i + 1);
  if (!failed && posted != kSheetDetails.size()) return "went through without a box, but not all was posted";
  if (failed && posted == kSheetDetails.size()) return "every line posted, yet a box came";
  if (failed && !g_posted_text.empty()) {
    const char* said[] = {"Posted:     none", "Posted:     line 1", "Posted:     lines 1 2"};
    if (g_posted_text.rfind(said[posted], 0) != 0) return "the box said \"" + g_posted_text + "\"";
  }
  for (const auto& [name, bytes] : before)
    if (name.rfind("CASHB1", 0) != 0 && name.rfind("CBA", 0) != 0 && after.at(name) != bytes) return name + " changed";
  return "";
}

const std::initializer_list<std::string_view> kThroughTheOptions = {
    "M",     "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter",
    "Enter", "Enter", "Enter", "Ctrl+Y", "1", "7", ".", "5", "Enter", "Enter", "Enter", "Enter", "Enter"};

const Step kSteps[] = {
    {"NamesEdit",
     [](Terminal& t, std::vector<SeenBox>* b) { return facility_step(t, "1", {"E", "M", "Z", "Enter", "Enter", "Enter"}, b); },
     [](const Files& a, const Files& b, bool failed) { return one_record(a, b, failed, "NAMES1.DBF", "Zccountancy"); }},
    {"NamesAdd",
     [](Terminal& t, std::vector<SeenBox>* b) {
       return facility_step(t, "1", {"A", "N", "e", "w", "Enter", "4", "Enter", "5", "5", "5"}, b);
     },
     [](const Files& a, const Files& b, bool failed) { return one_record(a, b, failed, "NAMES1.DBF", "New"); }},
    {"OptionsEdit", [](Terminal& t, std::vector<SeenBox>* b) { return facility_step(t, "8", kThroughTheOptions, b); },
     [](const Files& a, const Files& b, bool failed) { return one_record(a, b, failed, "OPTION1.DBF", "17.50"); }},
    {"CashbookEdit",
     [](Terminal& t, std::vector<SeenBox>* b) {
       return facility_step(t, "2", {"M", "Z", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter",
                                     "Enter", "Enter", "Enter", "Enter"},
                            b);
     },
     [](const Files& a, const Files& b, bool failed) { return one_record(a, b, failed, "CASHB1.DBF", " Z"); }},
    {"CashbookAdd",
     [](Terminal& t, std::vector<SeenBox>* b) {
       return facility_step(t, "2", {"A", "N", "E", "W", "R", "E", "F", "Enter", "Enter", "Enter", "Enter", "Enter",
                                     "Enter", "Enter", "Enter", "Enter", "Enter", "Enter"},
                            b);
     },
     [](const Files& a, const Files& b, bool failed) { return one_record(a, b, failed, "CASHB1.DBF", "NEWREF"); }},
    {"SheetPosted", post_sheet, sheet_posted},
    {"Pack", [](Terminal& t, std::vector<SeenBox>* b) { return menu_step(t, "P", b); }, packed_or_as_before},
    {"Reindex", [](Terminal& t, std::vector<SeenBox>* b) { return menu_step(t, "R", b); }, tables_as_before},
};

std::vector<long> limits() {
  const char* text = std::getenv("VARNHOLT_DISK_LIMITS");
  const std::string setting = text ? text : "";
  std::vector<long> out;
  if (setting == "sweep") {
    for (long n = 0; n <= 30000; n += 256) out.push_back(n);
    return out;
  }
  std::istringstream list(setting.empty() ? "0,600,8192" : setting);
  for (std::string item; std::getline(list, item, ',');) out.push_back(std::strtol(item.c_str(), nullptr, 10));
  return out;
}

class FullDisk : public ::testing::TestWithParam<std::tuple<Step, long>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger(dir_.path(), {"--demo"}));
    LedgerSession session(dir_.path());
    ASSERT_TRUE(session.ok());
    g_counts.items = session.count(ledger::CASHB1);
    g_counts.names = session.count(ledger::NAMES1);
    g_counts.marked_items = 0;
    for (long r = 10; r <= g_counts.items; r += 10, ++g_counts.marked_items)
      ASSERT_EQ(session.mark(ledger::CASHB1, r), 0);
    ASSERT_EQ(session.mark(ledger::NAMES1, 2), 0);
  }
  TempDir dir_;
};

TEST_P(FullDisk, EachStepGoesThroughWholeOrShowsItsBoxAndChangesNothing) {
  const auto& [step, limit] = GetParam();
  const Files before = folder_files(dir_);
  Terminal term;
  // On the real clock: libfaketime makes a file of its own as it starts, which the limit
  // would refuse it.
  ASSERT_TRUE(term.start(
      Launch("/usr/bin/prlimit").with_args({"--fsize=" + std::to_string(limit), varnholt_path()}).in(dir_.path())));
  ASSERT_TRUE(wait_main_menu(term));
  std::vector<SeenBox> boxes;
  ASSERT_TRUE(step.run(term, &boxes)) << describe(boxes);
  // The program goes on: its menu answers, and it leaves as usual (what it cannot write as it
  // closes the tables has its box too).
  ASSERT_TRUE(leave_program(term, &boxes)) << describe(boxes);
  EXPECT_EQ(term.exit_status(), ExitStatus::exited(0));
  for (const SeenBox& box : boxes) EXPECT_TRUE(box.code == 160 || box.code == 100) << describe(boxes);
  if (limit == 0) {
    EXPECT_FALSE(boxes.empty()) << "nothing can be written, yet no box came";
  }
  const Files after = folder_files(dir_);
  EXPECT_EQ(step.judge(before, after, !boxes.empty()), "") << "boxes: " << describe(boxes);
  for (const auto& [name, bytes] : after) EXPECT_TRUE(before.count(name)) << name << " left behind";
  std::string printed;
  EXPECT_TRUE(run_to_end(Launch(setup_path()).with_args({"--check", dir_.path()}), 0, &printed)) << printed;
  RecordProperty("boxes", describe(boxes));
}

INSTANTIATE_TEST_SUITE_P(Steps, FullDisk, ::testing::Combine(::testing::ValuesIn(kSteps), ::testing::ValuesIn(limits())),
                         [](const testing::TestParamInfo<std::tuple<Step, long>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(std::get<1>(info.param));
                         });

// A crash between a record and its index entries (an item in CASHB1 that no index of it holds,
// the change flag set), and the disk full as the program starts again: each index whose
// rebuild at the opening fails has its box, and the flag stays set when the program leaves,
// so that the next start, with room, rebuilds them all. Before, the flag was cleared all the
// same, and the indexes stayed without the item for good (report 8 and Find missed it).
class FullDiskAtOpening : public ::testing::TestWithParam<long> {};

TEST_P(FullDiskAtOpening, ARebuildThatFailsLeavesTheChangeFlagForTheNextStart) {
  const long limit = GetParam();
  TempDir dir;
  ASSERT_TRUE(make_ledger(dir.path(), {"--demo"}));
  {
    LedgerSession session(dir.path());
    ASSERT_TRUE(session.ok());
    ASSERT_EQ(session.add_item({.ref = "LOSTRF", .details = "Lost entries", .net_received = 12.5}), 0);
    const long item = session.count(ledger::CASHB1);
    for (int index : {ledger::CBA2, ledger::CBA3, ledger::CBA4, ledger::CBA5})
      ASSERT_EQ(session.drop_entry(index, item), 0);
    ASSERT_TRUE(session.ok());
  }
  std::string cashbook = dir.read_file("CASHB1.DBF");
  cashbook[14] = 1;
  ASSERT_EQ(dir.write_file("CASHB1.DBF", cashbook), 0);

  Terminal full;
  ASSERT_TRUE(full.start(
      Launch("/usr/bin/prlimit").with_args({"--fsize=" + std::to_string(limit), varnholt_path()}).in(dir.path())));
  std::vector<SeenBox> boxes;
  ASSERT_TRUE(see_through(full, menu_up, &boxes)) << describe(boxes);
  ASSERT_TRUE(leave_program(full, &boxes)) << describe(boxes);
  EXPECT_EQ(full.exit_status(), ExitStatus::exited(0));
  for (const SeenBox& box : boxes) EXPECT_EQ(box.code, 160) << describe(boxes);
  if (!boxes.empty()) {
    EXPECT_EQ(dir.read_file("CASHB1.DBF")[14], 1) << "the change flag was cleared over indexes not rebuilt: "
                                                  << describe(boxes);
  }
  RecordProperty("boxes", describe(boxes));

  Terminal roomy;
  ASSERT_TRUE(roomy.start(Launch(varnholt_path()).in(dir.path())));
  ASSERT_TRUE(wait_main_menu(roomy));
  ASSERT_TRUE(roomy.press("Esc"));
  ASSERT_TRUE(roomy.wait_exit());
  EXPECT_EQ(roomy.exit_status(), ExitStatus::exited(0));
  const DbfImage table = read_dbf(dir.file("CASHB1.DBF"));
  EXPECT_EQ(indexes_agree(dir.path(), table, kCashbookIndexes), "ok");
  EXPECT_EQ(dir.read_file("CASHB1.DBF")[14], 0);
  std::string printed;
  EXPECT_TRUE(run_to_end(Launch(setup_path()).with_args({"--check", dir.path()}), 0, &printed)) << printed;
}

INSTANTIATE_TEST_SUITE_P(Limits, FullDiskAtOpening, ::testing::ValuesIn(limits()),
                         [](const testing::TestParamInfo<long>& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace e2e
