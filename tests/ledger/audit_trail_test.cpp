// The ledger's audit trail as open_ledger() attaches it: each kind of change found in
// AUDIT.LOG with the record's bytes before and after; a log that refuses (it cannot be
// written, or cannot be opened) leaves the tables and indexes byte for byte as they were with
// the error reported; the newest entries that a kill left without their change cut at the
// next opening, and a torn tail too; an opening to read only changes nothing of the log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/audit_log.h"
#include "ledger/ledger.h"
#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/file_snapshot.h"
#include "tests/dbase/scratch_dir.h"

namespace {

using ledger::AuditEntry;
using ledger::AuditRead;
using varnholt_test::FaultyFileSystem;
using varnholt_test::ScopedFileSystem;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The bytes of record recno of a table file as it stands ("" past its end).
std::string stored(const std::string& file, long recno) {
  const std::string f = slurp(file);
  const std::size_t header = static_cast<unsigned char>(f[8]) | static_cast<unsigned char>(f[9]) << 8;
  const std::size_t len = static_cast<unsigned char>(f[10]) | static_cast<unsigned char>(f[11]) << 8;
  const std::size_t at = header + (recno - 1) * len;
  return at + len <= f.size() ? f.substr(at, len) : "";
}

void set_change_flag(const std::string& file) {
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(14);
  f.put('\1');
}

// The bytes of the ledger's eleven files.
std::vector<std::string> ledger_bytes() {
  std::vector<std::string> out;
  for (int i = 0; i < ledger::kLedgerFiles; ++i) out.push_back(slurp(ledger::ledger_file_names()[i]));
  return out;
}

AuditRead read_log() {
  AuditRead r;
  EXPECT_EQ(ledger::read_audit_log("AUDIT.LOG", &r), 0) << r.fault;
  EXPECT_EQ(r.broken_at, -1) << r.fault;
  return r;
}

class AuditTrailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    dbase::set_error_handler([this](int code, const std::vector<std::string>& extra) {
      errors.push_back(std::to_string(code) + " " + (extra.empty() ? "" : extra[0]));
    });
    dbase::set_notice_handler([this](const std::vector<std::string>& lines) { notices.push_back(lines); });
    std::string existing;
    ASSERT_EQ(ledger::create_ledger("", &existing), 0);
    EXPECT_EQ(slurp("AUDIT.LOG"), "VARNHOLT AUDIT 1") << "a new ledger's trail is empty";
    open();
    for (int i = 1; i <= 4; ++i) ASSERT_EQ(add_item("REF" + std::to_string(i), "item " + std::to_string(i)), 0);
    ASSERT_EQ(dbase::go_record(3), 0);
    ASSERT_EQ(dbase::mark_deleted(), 0);
    ASSERT_EQ(dbase::flush(), 0);
  }
  void TearDown() override {
    ledger::close_ledger();
    ledger::set_audit_actor("");
    dbase::set_error_handler(nullptr);
    dbase::set_notice_handler(nullptr);
  }
  void open() {
    ledger::set_audit_actor("varnholt entry 2");
    ledger::open_ledger();
    ASSERT_GE(ledger::use_table(ledger::TableId::kCashbook), 0);
  }
  static int add_item(const std::string& ref, const std::string& details) {
    if (dbase::go_record(0) != 0 || dbase::write_field(ledger::CASHREF2, ref) != 0 ||
        dbase::write_field_integer(ledger::CB_NO, 1) != 0 || dbase::write_field(ledger::DATE, "20260110") != 0 ||
        dbase::write_field(ledger::DETAILS, details) != 0)
      return -1;
    return dbase::append() == 0 ? dbase::flush() : -1;
  }
  // Every index against its records; the selected table stays.
  std::string check() {
    const int selected = dbase::selected_table();
    std::string why = "ok";
    for (int t : {ledger::OPTION1, ledger::CASHB1, ledger::NAMES1}) {
      dbase::select_table(t);
      if (dbase::check_indexes(&why) != 0) break;
    }
    dbase::select_table(selected);
    return why;
  }

  testing_support::ScratchDir dir_;
  std::vector<std::string> errors;
  std::vector<std::vector<std::string>> notices;
};

struct Change {
  const char* name;
  int (*make)();
  const char* kinds;   // the entries it adds, in order
  const char* table;
  long recno;          // of the first entry; -1 for the one past the count, 0 for none
};

int edit_details(long recno, const char* text) {
  if (ledger::use_table(ledger::TableId::kCashbook) < 0 || dbase::go_record(recno) != 0 ||
      dbase::write_field(ledger::DETAILS, text) != 0)
    return -1;
  return dbase::flush();
}

const Change kChanges[] = {
    {"an edit", [] { return edit_details(2, "edited"); }, "C", "CASHB1", 2},
    {"an edit of a key", [] {
       if (dbase::go_record(1) != 0 || dbase::write_field(ledger::CASHREF2, "NEWREF") != 0) return -1;
       return dbase::flush();
     }, "C", "CASHB1", 1},
    {"a deletion mark", [] { return dbase::go_record(4) == 0 && dbase::mark_deleted() == 0 ? dbase::flush() : -1; },
     "C", "CASHB1", 4},
    {"a recall", [] { return dbase::go_record(3) == 0 && dbase::recall() == 0 ? dbase::flush() : -1; }, "C", "CASHB1",
     3},
    {"an add", [] {
       if (dbase::go_record(0) != 0 || dbase::write_field(ledger::CASHREF2, "ADDED") != 0) return -1;
       return dbase::append() == 0 ? dbase::flush() : -1;
     }, "A", "CASHB1", -1},
    {"an add of two in one batch",
     [] {
       dbase::Table* t = dbase::table_object(ledger::CASHB1);
       std::string records = std::string(t->buffer(), t->layout().record_length);
       records += records;
       records[1] = 'X';
       return t->append_batch(records.data(), 2) == 0 ? dbase::flush() : -1;
     },
     "AA", "CASHB1", -1},
    {"a name added", [] {
       if (ledger::use_table(ledger::TableId::kNames) < 0 || dbase::go_record(0) != 0 ||
           dbase::write_field(ledger::ALLNAMES, "Bank") != 0 || dbase::write_field_integer(ledger::CASHB_NO, 1) != 0)
         return -1;
       const int r = dbase::append() == 0 ? dbase::flush() : -1;
       return ledger::use_table(ledger::TableId::kCashbook) < 0 ? -1 : r;
     }, "A", "NAMES1", 1},
    {"the same bytes written again", [] { return edit_details(2, "edited"); }, "", "", 0},
    {"a pack", [] { return dbase::pack(); }, "P", "CASHB1", 0},
    {"a pack with nothing to remove", [] { return dbase::pack(); }, "", "", 0},
};

// Each change is in the log with its kind, table, record and the bytes before (as the file
// held them) and after (as it holds them now), the actor and the time; nothing else is.
TEST_F(AuditTrailTest, EachChangeIsInTheLogWithItsBytes) {
  std::size_t seen = read_log().entries.size();
  EXPECT_EQ(seen, 5u) << "four adds and a mark";
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.table) + ".DBF";
    const long count = c.table[0] ? dbase::table_object(c.table == std::string("CASHB1") ? ledger::CASHB1
                                                                                           : ledger::NAMES1)
                                        ->record_count()
                                  : 0;
    std::vector<std::string> before;
    for (long r = 1; r <= count; ++r) before.push_back(stored(file, r));
    ASSERT_EQ(c.make(), 0) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(errors, std::vector<std::string>{});
    const AuditRead r = read_log();
    ASSERT_EQ(r.entries.size(), seen + std::string(c.kinds).size());
    for (std::size_t i = seen; i < r.entries.size(); ++i) {
      const AuditEntry& e = r.entries[i];
      const std::size_t k = i - seen;
      EXPECT_EQ(e.kind, c.kinds[k]);
      EXPECT_EQ(e.table, c.table);
      EXPECT_EQ(e.actor, "varnholt entry 2");
      EXPECT_NEAR(static_cast<double>(e.time), static_cast<double>(std::time(nullptr)), 60);
      if (e.kind == 'P') {
        EXPECT_EQ(e.count_before, count);
        std::vector<std::pair<long, std::string>> marked;
        for (long n = 1; n <= count; ++n)
          if (before[n - 1][0] == '*') marked.emplace_back(n, before[n - 1]);
        EXPECT_EQ(e.removed, marked);
        EXPECT_EQ(marked.size(), 1u) << "record 4, marked above";
        continue;
      }
      EXPECT_EQ(e.recno, (c.recno < 0 ? count + 1 : c.recno) + static_cast<long>(k));
      EXPECT_EQ(e.after, stored(file, e.recno));
      if (e.kind == 'C') {
        EXPECT_EQ(e.before, before[e.recno - 1]);
      } else {
        EXPECT_GT(e.recno, count);
      }
    }
    seen = r.entries.size();
    EXPECT_EQ(check(), "ok");
  }
}

// The log cannot take the entry (every write to it fails, as on a full disk): each change is
// refused with the error naming AUDIT.LOG, the tables and indexes are byte for byte as they
// were, and the log too.
TEST_F(AuditTrailTest, ALogThatCannotBeWrittenRefusesEveryChange) {
  ledger::close_ledger();
  const testing_support::Snapshot files = testing_support::snapshot();
  FaultyFileSystem fs;
  {
    ScopedFileSystem use(fs);
    open();
    fs.set_filter("AUDIT.LOG");
    fs.fail_from(FaultyFileSystem::kWrite, 1);
    for (const Change& c : kChanges) {
      if (c.kinds[0] == '\0') continue;
      SCOPED_TRACE(c.name);
      errors.clear();
      EXPECT_NE(c.make(), 0);
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors[0], "160 AUDIT.LOG");
    }
    ledger::close_ledger();
  }
  EXPECT_EQ(testing_support::changed_files(files, testing_support::snapshot()), "");
  open();
  EXPECT_EQ(check(), "ok");
}

// A log that cannot be opened (a folder stands under its name): the ledger opens all the same,
// a notice says why, and every change is refused naming AUDIT.LOG.
TEST_F(AuditTrailTest, ALogThatCannotBeOpenedIsSaidAndEveryChangeRefused) {
  ledger::close_ledger();
  std::filesystem::remove("AUDIT.LOG");
  std::filesystem::create_directory("AUDIT.LOG");
  const std::vector<std::string> files = ledger_bytes();
  open();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0][0].find("AUDIT.LOG"), std::string::npos) << notices[0][0];
  EXPECT_EQ(notices[0][1], "Until it can be used, every change of the ledger is refused.");
  EXPECT_GE(ledger::CASHB1, 0);
  for (const Change& c : kChanges) {
    if (c.kinds[0] == '\0') continue;
    SCOPED_TRACE(c.name);
    errors.clear();
    EXPECT_NE(c.make(), 0);
    EXPECT_EQ(errors, std::vector<std::string>{"120 AUDIT.LOG"});
  }
  ledger::close_ledger();
  EXPECT_TRUE(files == ledger_bytes()) << "a table or index changed";
}

// The newest entries as a kill leaves them, and what the next opening does with them: an entry
// whose change did not reach its table is cut off (when the table's change flag says a change
// was cut short), one whose change is there stays.
TEST_F(AuditTrailTest, TheNextOpeningCutsTheNewestEntriesWhoseChangeIsNotThere) {
  ledger::close_ledger();
  const std::string item2 = stored("CASHB1.DBF", 2);
  std::string edited = item2;
  edited.replace(19, 5, "KILLD");  // in DETAILS
  struct Case {
    const char* what;
    std::vector<AuditEntry> entries;  // written after the log's own, oldest first
    bool stored_edit;                 // record 2 holds the edit
    bool flag;                        // CASHB1's change flag set
    std::size_t kept;                 // of the entries
  } cases[] = {
      {"an edit whose record was not written", {{'C', 0, 0, "k", "CASHB1", 2, item2, edited, 0, {}}}, false, true, 0},
      {"an edit whose record was written", {{'C', 0, 0, "k", "CASHB1", 2, item2, edited, 0, {}}}, true, true, 1},
      {"an edit without the change flag set", {{'C', 0, 0, "k", "CASHB1", 2, item2, edited, 0, {}}}, false, false, 1},
      {"an add not counted", {{'A', 0, 0, "k", "CASHB1", 5, "", item2, 0, {}}}, false, true, 0},
      {"an add and an edit before it, neither written",
       {{'A', 0, 0, "k", "CASHB1", 5, "", item2, 0, {}}, {'C', 0, 0, "k", "CASHB1", 2, item2, edited, 0, {}}},
       false, true, 0},
      {"an edit written, then an add not", {{'C', 0, 0, "k", "CASHB1", 2, item2, edited, 0, {}},
                                           {'A', 0, 0, "k", "CASHB1", 5, "", item2, 0, {}}}, true, true, 1},
      {"a pack not put in place", {{'P', 0, 0, "k", "CASHB1", 0, "", "", 4, {{3, item2}}}}, false, false, 0},
      {"a pack put in place", {{'P', 0, 0, "k", "CASHB1", 0, "", "", 5, {{3, item2}}}}, false, false, 1},
  };
  const testing_support::Snapshot start = testing_support::snapshot();
  const std::size_t own = read_log().entries.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::restore(start);
    {
      std::string why;
      std::unique_ptr<ledger::AuditLog> log = ledger::AuditLog::open("AUDIT.LOG", false, &why);
      ASSERT_NE(log, nullptr) << why;
      const dbase::Table* t = nullptr;
      std::unique_ptr<dbase::Table> cash = dbase::Table::open("CASHB1.DBF", true);
      ASSERT_NE(cash, nullptr);
      t = cash.get();
      for (const AuditEntry& e : c.entries) {
        if (e.kind == 'P') ASSERT_EQ(log->records_removing(*t, e.count_before, e.removed), 0);
        else ASSERT_EQ(log->record_changing(*t, e.recno, e.kind == 'C' ? e.before.data() : nullptr, e.after.data()), 0);
      }
    }
    if (c.stored_edit) {
      std::fstream f("CASHB1.DBF", std::ios::binary | std::ios::in | std::ios::out);
      const std::string head = slurp("CASHB1.DBF");
      const std::size_t header = static_cast<unsigned char>(head[8]) | static_cast<unsigned char>(head[9]) << 8;
      f.seekp(static_cast<std::streamoff>(header + item2.size()));
      f.write(edited.data(), static_cast<std::streamsize>(edited.size()));
    }
    if (c.flag) set_change_flag("CASHB1.DBF");
    const testing_support::Snapshot before_opening = testing_support::snapshot();
    open();
    EXPECT_EQ(errors, std::vector<std::string>{});
    const AuditRead r = read_log();
    EXPECT_FALSE(r.torn_tail);
    EXPECT_EQ(r.entries.size(), own + c.kept);
    EXPECT_EQ(check(), "ok");
    ledger::close_ledger();
    // The tables are not written by it: only the change flag, cleared once the indexes are
    // rebuilt, differs.
    testing_support::Snapshot after = testing_support::snapshot();
    after["CASHB1.DBF"][14] = before_opening.at("CASHB1.DBF")[14];
    for (const auto& [name, bytes] : before_opening) {
      if (name.size() > 4 && name.substr(name.size() - 4) == ".DBF") {
        EXPECT_EQ(after[name], bytes) << name;
      }
    }
  }
}

// A torn tail (an entry a kill cut short while it was written) is cut by the next opening
// that may write; an opening to read only leaves it, and makes no log where there is none.
TEST_F(AuditTrailTest, ATornTailIsCutByTheNextOpeningThatMayWrite) {
  ledger::close_ledger();
  const std::string whole = slurp("AUDIT.LOG");
  std::ofstream("AUDIT.LOG", std::ios::binary | std::ios::app) << std::string("\x90\0\0\0C\x06", 6);
  const std::string torn = slurp("AUDIT.LOG");
  AuditRead r;
  ASSERT_EQ(ledger::read_audit_log("AUDIT.LOG", &r), 0);
  EXPECT_TRUE(r.torn_tail);
  EXPECT_EQ(r.whole_bytes, whole.size());

  dbase::set_read_only(true);
  ledger::open_ledger();
  EXPECT_EQ(ledger::audit_log(), nullptr);
  EXPECT_EQ(dbase::table_object(ledger::CASHB1)->change_log(), nullptr);
  ledger::close_ledger();
  EXPECT_EQ(slurp("AUDIT.LOG"), torn) << "read only: left as it is";
  std::filesystem::rename("AUDIT.LOG", "kept");
  ledger::open_ledger();
  ledger::close_ledger();
  EXPECT_FALSE(std::filesystem::exists("AUDIT.LOG")) << "read only: none made";
  dbase::set_read_only(false);
  std::filesystem::rename("kept", "AUDIT.LOG");

  open();
  EXPECT_NE(ledger::audit_log(), nullptr);
  EXPECT_EQ(slurp("AUDIT.LOG"), whole);
  ASSERT_EQ(edit_details(1, "after the cut"), 0);
  const AuditRead after = read_log();
  EXPECT_FALSE(after.torn_tail);
  EXPECT_EQ(after.entries.back().id, after.entries.size());
}

// A ledger without AUDIT.LOG gets one at its next opening that may write, and a log named in
// another case is the ledger's, as its tables are found.
TEST_F(AuditTrailTest, ALedgerWithoutALogGetsOneAndItIsFoundWithoutRegardToCase) {
  ledger::close_ledger();
  std::filesystem::remove("AUDIT.LOG");
  open();
  EXPECT_EQ(slurp("AUDIT.LOG"), "VARNHOLT AUDIT 1");
  ASSERT_EQ(edit_details(1, "logged"), 0);
  ledger::close_ledger();
  std::filesystem::rename("AUDIT.LOG", "audit.log");
  open();
  ASSERT_EQ(edit_details(1, "logged again"), 0);
  ledger::close_ledger();
  EXPECT_FALSE(std::filesystem::exists("AUDIT.LOG"));
  AuditRead r;
  ASSERT_EQ(ledger::read_audit_log("audit.log", &r), 0);
  EXPECT_EQ(r.entries.size(), 2u);
}

}  // namespace
