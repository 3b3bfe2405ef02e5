// Damaged ledgers opened by the real program: each shows its box at start-up (the error box
// with its code, or the box that says what is wrong), the main menu follows, the screens of
// the names, the cash book (browse, entry forms, reconciliation) and the options can be
// entered, paged and left, and the program leaves
// as usual: it never crashes, and no file of the ledger changes by a byte.
//
// Permissions mean nothing to root, so as root the program runs as nobody (setpriv) on a
// folder given to nobody.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"
#include "tests/e2e/step_driver.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

Files folder_files(const TempDir& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    files[entry.path().filename().string()] = dir.read_file(entry.path().filename().string());
  return files;
}

void overwrite(const std::string& path, long offset, const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string count_bytes(long n) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(n >> (8 * i));
  return b;
}

void read_only(const TempDir& dir, const char* file) {
  fs::permissions(dir.file(file), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// What start-up shows: an error box (code, text, the name it gives), or, with code 0, a
// message box with the lines.
struct Shown {
  int code;
  std::string text;
  std::vector<std::string> lines;  // the name for an error box
};

struct Damage {
  const char* name;
  // Damages the demo ledger in dir and says what start-up must show.
  std::function<std::vector<Shown>(const TempDir& dir)> apply;
};

constexpr long kNamesHeader = 32 + 3 * 32 + 1;  // NAMES1's header length
constexpr int kNameRecord = 21;

const Damage kDamages[] = {
    {"TableCutShort",
     [](const TempDir& dir) {
       fs::resize_file(dir.file("CASHB1.DBF"), fs::file_size(dir.file("CASHB1.DBF")) - 100);
       return std::vector<Shown>{{200, "File is not a Database:", {"CASHB1.DBF"}}};
     }},
    {"HeaderCountsMoreThanTheFileHolds",
     [](const TempDir& dir) {
       overwrite(dir.file("NAMES1.DBF"), 4, count_bytes(read_dbf(dir.file("NAMES1.DBF")).header_count + 20));
       return std::vector<Shown>{{200, "File is not a Database:", {"NAMES1.DBF"}}};
     }},
    {"HeaderCountsFewerThanTheFileHolds",
     [](const TempDir& dir) {
       const long stored = read_dbf(dir.file("NAMES1.DBF")).header_count;
       overwrite(dir.file("NAMES1.DBF"), 4, count_bytes(5));
       return std::vector<Shown>{
           {0, "", {"NAMES1.DBF holds " + std::to_string(stored) + " records, but its header counts 5.",
                    "Only those 5 can be used, and none can be added."}}};
     }},
    // One too few, and the indexes refer to the record left out: not an add cut short.
    {"HeaderCountsOneFewerThanItsIndexesHold",
     [](const TempDir& dir) {
       const long stored = read_dbf(dir.file("NAMES1.DBF")).header_count;
       overwrite(dir.file("NAMES1.DBF"), 4, count_bytes(stored - 1));
       return std::vector<Shown>{
           {0, "", {"NAMES1.DBF holds " + std::to_string(stored) + " records, but its header counts " +
                        std::to_string(stored - 1) + ".",
                    "Only those " + std::to_string(stored - 1) + " can be used, and none can be added."}}};
     }},
    {"IndexOfAnotherTable",
     [](const TempDir& dir) {
       fs::copy_file(dir.file("NAM2.NDX"), dir.file("CBA3.NDX"), fs::copy_options::overwrite_existing);
       return std::vector<Shown>{{580, "Unrecognized Value in Expression", {"CBA3.NDX"}}};
     }},
    {"IndexNamingAMissingField",
     [](const TempDir& dir) {
       overwrite(dir.file("NAM3.NDX"), 24, "NOMINAL_XX");
       return std::vector<Shown>{{580, "Unrecognized Value in Expression", {"NAM3.NDX"}}};
     }},
    // Read as dBASE reads them: the leading number, or 0. Nothing at start-up reads every
    // record, so no box; the screens show the field's characters as they are.
    {"GarbageInNumericFields",
     [](const TempDir& dir) {
       overwrite(dir.file("NAMES1.DBF"), kNamesHeader + 1 + 15, "x?");               // CASHB_NO
       overwrite(dir.file("NAMES1.DBF"), kNamesHeader + kNameRecord + 1 + 17, "9z!");  // NOMINAL_NO
       overwrite(dir.file("CASHB1.DBF"), 32 + 12 * 32 + 1 + 35, "12a.zz!x");          // NETRECD
       overwrite(dir.file("OPTION1.DBF"), 32 + 18 * 32 + 1 + 1 + 15 + 3 + 3 + 2 + 2, "??");  // PAGE
       return std::vector<Shown>{};
     }},
    {"TableWithoutWritePermission",
     [](const TempDir& dir) {
       read_only(dir, "OPTION1.DBF");
       return std::vector<Shown>{{120, "Opening File", {"OPTION1.DBF"}}};
     }},
    {"IndexWithoutWritePermission",
     [](const TempDir& dir) {
       read_only(dir, "CBA4.NDX");
       return std::vector<Shown>{{120, "Opening File", {"CBA4.NDX"}}};
     }},
    {"NoFileWritable",
     [](const TempDir& dir) {
       for (const auto& entry : fs::directory_iterator(dir.path())) read_only(dir, entry.path().filename().c_str());
       return std::vector<Shown>{{120, "Opening File", {"OPTION1.DBF"}},
                                 {120, "Opening File", {"CASHB1.DBF"}},
                                 {120, "Opening File", {"NAMES1.DBF"}}};
     }},
};

void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

class DamagedLedger : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_ledger(dir_.path(), {"--demo"}));
    expected_ = GetParam().apply(dir_);
    if (geteuid() == 0) {
      ASSERT_EQ(chown(dir_.path().c_str(), 65534, 65534), 0);
      for (const auto& entry : fs::directory_iterator(dir_.path()))
        ASSERT_EQ(chown(entry.path().c_str(), 65534, 65534), 0);
    }
  }
  // On the real clock: libfaketime cannot share its state across the change of user, and no
  // screen here shows the time.
  Launch program() const {
    if (geteuid() != 0) return Launch(varnholt_path()).in(dir_.path());
    return Launch("/usr/bin/setpriv")
        .with_args({"--reuid=65534", "--regid=65534", "--clear-groups", "--", varnholt_path()})
        .in(dir_.path());
  }

  TempDir dir_;
  std::vector<Shown> expected_;
};

TEST_P(DamagedLedger, ShowsItsBoxGoesOnToTheMenuAndTheScreensAndChangesNoFile) {
  const Files before = folder_files(dir_);
  Terminal term;
  ASSERT_TRUE(term.start(program()));
  for (const Shown& shown : expected_) {
    if (shown.code != 0) {
      ASSERT_TRUE(wait_error_box(term, shown.lines[0]));
      EXPECT_TRUE(error_box_shown(term, shown.code, shown.text, shown.lines));
    } else {
      ASSERT_TRUE(term.wait_text(shown.lines[0]));
      ASSERT_TRUE(term.wait_stable());
      ScreenModel model;  // the start-up clear, then the box
      put_message_box(&model, std::vector<std::string_view>(shown.lines.begin(), shown.lines.end()));
      EXPECT_TRUE(screen_matches(term, model));
    }
    ASSERT_TRUE(term.press("Enter"));
  }
  ASSERT_TRUE(wait_main_menu(term));
  EXPECT_TRUE(main_menu_shown(term));

  // The screens on what did open: paged through, switched, left; each box answered.
  std::vector<SeenBox> boxes;
  for (const char* entry : {"1", "0", "2", "4", "7", "8"}) {
    SCOPED_TRACE(entry);
    ASSERT_TRUE(facility_step(term, entry, {"PgDn", "PgDn", "B", "E", "PgUp", "T"}, &boxes)) << describe(boxes);
  }
  ASSERT_TRUE(term.press("Esc"));
  ASSERT_TRUE(term.wait_exit());
  EXPECT_EQ(term.exit_status(), ExitStatus::exited(0));
  EXPECT_EQ(folder_files(dir_), before);
}

INSTANTIATE_TEST_SUITE_P(Ledgers, DamagedLedger, ::testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// A header that counts too few records: an item added would go over records the header does
// not count, or over the one record it leaves out that the indexes refer to. The add is
// refused with a box, and nothing is written; the indexes, which still list the uncounted
// records, give the box of an index entry without its record (335) as the screen is painted,
// until varnholt-setup --repair counts them again.
struct Fewer {
  const char* name;
  long (*count)(long stored);
  // The lines of the box refusing the add.
  std::vector<std::string> (*refused)(long stored, long count);
};

void PrintTo(const Fewer& f, std::ostream* out) { *out << f.name; }

const Fewer kFewer[] = {
    {"FiveOfAll", [](long) { return 5L; },
     [](long stored, long count) {
       return std::vector<std::string>{
           "No record was added to NAMES1.DBF: the file holds " + std::to_string(stored) + " records",
           "but its header counts " + std::to_string(count) + ". Nothing was changed."};
     }},
    {"OneFewerThanItsIndexesHold", [](long stored) { return stored - 1; },
     [](long stored, long count) {
       return std::vector<std::string>{
           "No record was added to NAMES1.DBF: the file holds " + std::to_string(stored) + " records",
           "but its header counts " + std::to_string(count) + ", and NAM1.NDX refers to record " +
               std::to_string(stored) + ".",
           "Nothing was changed."};
     }},
};

class HeaderCountsFewer : public ::testing::TestWithParam<Fewer> {};

TEST_P(HeaderCountsFewer, AnAddIsRefusedWithItsBoxAndWritesNothing) {
  TempDir dir;
  ASSERT_TRUE(make_ledger(dir.path(), {"--demo"}));
  const long stored = read_dbf(dir.file("NAMES1.DBF")).header_count;
  const long count = GetParam().count(stored);
  overwrite(dir.file("NAMES1.DBF"), 4, count_bytes(count));
  const Files before = folder_files(dir);
  Terminal term;
  ASSERT_TRUE(term.start(Launch(varnholt_path()).in(dir.path()).at("2026-02-01 09:05:03")));
  ASSERT_TRUE(term.wait_text("Only those " + std::to_string(count) + " can be used, and none can be added."));
  ASSERT_TRUE(term.press("Enter"));
  ASSERT_TRUE(wait_main_menu(term));
  // The indexes still list the records past the count: the names screen says so as it paints.
  std::vector<SeenBox> boxes;
  ASSERT_TRUE(press_each(term, {"1", "Enter"}));
  ASSERT_TRUE(see_through(term, facility_up, &boxes));
  ASSERT_TRUE(press_each(term, {"A", "N", "e", "w", "Enter", "Enter", "Enter"}));
  const std::vector<std::string> refused = GetParam().refused(stored, count);
  ASSERT_TRUE(see_through(term, [&](const Terminal& t) { return t.find(refused[0]); }, &boxes));
  for (const std::string& line : refused) EXPECT_TRUE(term.find(line)) << line << "\n" << term.dump();
  ASSERT_TRUE(term.press("Enter"));
  ASSERT_TRUE(see_through(term, facility_up, &boxes));
  ASSERT_TRUE(term.press("X"));
  ASSERT_TRUE(see_through(term, menu_up, &boxes));
  for (const SeenBox& box : boxes) EXPECT_EQ(box.code, 335) << describe(boxes);
  ASSERT_TRUE(term.press("Esc"));
  ASSERT_TRUE(term.wait_exit());
  EXPECT_EQ(term.exit_status(), ExitStatus::exited(0));
  EXPECT_EQ(folder_files(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Counts, HeaderCountsFewer, ::testing::ValuesIn(kFewer),
                         [](const testing::TestParamInfo<Fewer>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
