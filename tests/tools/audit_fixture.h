// What the tests of varnholt-setup's --history, --undo and the audit log's --check share: a
// small ledger whose every change went through the table library with AUDIT.LOG attached,
// at clock times the test fixes, and varnholt-setup run on it as a user runs it (TZ=UTC, so
// that the times it shows are those fixed).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/audit_log.h"
#include "ledger/ledger.h"
#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/scratch_dir.h"
#include "tests/fixtures/ledger_records.h"
#include "tests/tools/tool_process.h"

namespace audit_test {

using tool_process::kSetup;
inline const std::string kVat = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-vat";
using tool_process::Ran;
using tool_process::slurp;

constexpr std::time_t kFirstDay = 1769936703;   // 2026-02-01 09:05:03 UTC
constexpr std::time_t kSecondDay = 1770129000;  // 2026-02-03 14:30:00 UTC

// varnholt-setup with args (each one word), in the current directory, TZ=UTC.
inline Ran setup(const std::vector<std::string>& args) {
  tool_process::Start start;
  start.argv = {kSetup};
  start.argv.insert(start.argv.end(), args.begin(), args.end());
  start.env = {{"TZ", "UTC"}};
  return tool_process::run(start);
}

// The ledger in dir open through the ledger's handles, with its log attached (the opening
// under the locks makes AUDIT.LOG when it is missing), the clock at `when`; every change made
// meanwhile is told to the log by `actor`. Closed, and the current directory back, when it goes.
class Open {
 public:
  Open(const std::string& dir, std::time_t when, const std::string& actor) : use_(fs_) {
    char* cwd = getcwd(nullptr, 0);
    back_ = cwd ? cwd : ".";
    std::free(cwd);
    entered_ = chdir(dir.c_str()) == 0;
    fs_.fix_clock(when);
    dbase::set_read_only(false);  // a tool's opening earlier in this process may have left it set
    dbase::set_error_handler([this](int code, const std::vector<std::string>& extra) {
      std::string text = std::to_string(code);
      for (const std::string& e : extra) text += " " + e;
      errors_.push_back(text);
    });
    ledger::open_ledger();
    ledger::set_audit_actor(actor);
  }
  ~Open() {
    ledger::close_ledger();
    ledger::set_audit_actor("");
    dbase::set_error_handler(nullptr);
    if (chdir(back_.c_str()) != 0) std::perror("chdir");
  }
  void at(std::time_t when) { fs_.fix_clock(when); }
  void actor(const std::string& name) { ledger::set_audit_actor(name); }
  // What the table library reported, one error a line; "" when nothing.
  std::string errors() const {
    std::string text;
    for (const std::string& e : errors_) text += e + "\n";
    return entered_ ? text : "cannot enter the folder\n" + text;
  }

 private:
  varnholt_test::FaultyFileSystem fs_;
  varnholt_test::ScopedFileSystem use_;
  std::string back_;
  bool entered_ = false;
  std::vector<std::string> errors_;
};

// Record recno of the selected table: its field set to text (or a number), written at once.
inline int edit(int table, long recno, dbase::FieldHandle field, const std::string& text) {
  dbase::select_table(table);
  if (dbase::go_record(recno) != 0 || dbase::write_field(field, text) != 0) return -1;
  return dbase::flush();
}
inline int edit_number(int table, long recno, dbase::FieldHandle field, long value) {
  dbase::select_table(table);
  if (dbase::go_record(recno) != 0 || dbase::write_field_integer(field, value) != 0) return -1;
  return dbase::flush();
}
inline int mark(int table, long recno, bool deleted) {
  dbase::select_table(table);
  if (dbase::go_record(recno) != 0 || (deleted ? dbase::mark_deleted() : dbase::recall()) != 0) return -1;
  return dbase::flush();
}

// A new ledger in dir: the options record, three names and two items, every one added on the
// first day by "varnholt-setup" (the options) and "varnholt entry 1" / "varnholt entry 2".
// Entries 1 to 6.
inline testing::AssertionResult make_ledger(const std::string& dir) {
  std::string existing;
  std::filesystem::create_directory(dir);
  dbase::set_error_handler([](int, const std::vector<std::string>&) {});
  const int made = ledger::create_ledger(dir, &existing);
  dbase::set_error_handler(nullptr);
  if (made != 0) return testing::AssertionFailure() << "create_ledger " << dir << ": " << made;
  Open o(dir, kFirstDay, "varnholt-setup");
  dbase::select_table(ledger::OPTION1);
  bool ok = dbase::go_record(0) == 0 && dbase::write_field_integer(ledger::OPTION, 1) == 0 &&
            dbase::write_field(ledger::YOURN, std::string("Hollin Joinery")) == 0 &&
            dbase::write_field_integer(ledger::TO_ACC, 999) == 0 && dbase::write_field_integer(ledger::FROM_PER, 1) == 0 &&
            dbase::write_field_integer(ledger::TO_PER, 12) == 0 && dbase::write_field(ledger::VAT1, 20.0) == 0 &&
            dbase::append() == 0;
  o.actor("varnholt entry 1");
  ok = ok && fixtures::append_name("Bank Account", 1, 0) == 0 && fixtures::append_name("Sales", 0, 100) == 0 &&
       fixtures::append_name("Purchases", 0, 200) == 0;
  o.actor("varnholt entry 2");
  fixtures::CashItem sale{.ref = "D00500", .cash_book = 1, .date = "20260115", .period = 1, .details = "Joinery work",
                          .vat_code = 1, .net_received = 400, .vat_received = 80, .nominal = 100};
  fixtures::CashItem timber{.ref = "100200", .cash_book = 1, .date = "20260120", .period = 1, .details = "Timber",
                            .vat_code = 1, .net_paid = 120, .vat_paid = 24, .nominal = 200};
  ok = ok && fixtures::append_item(sale) == 0 && fixtures::append_item(timber) == 0 && dbase::flush() == 0;
  const int r = ok ? 0 : -1;
  if (r != 0 || !o.errors().empty()) return testing::AssertionFailure() << "writing the ledger: " << o.errors();
  return testing::AssertionSuccess();
}

// The log of the ledger in dir as the reader reads it.
inline ledger::AuditRead read_log(const std::string& dir) {
  ledger::AuditRead read;
  (void)ledger::read_audit_log(dir + "/" + ledger::kAuditLogName, &read);
  return read;
}

// The ids of the entries --history showed, from its heading lines ("entry 7 at ...").
inline std::vector<long> shown_ids(const std::string& out) {
  std::vector<long> ids;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("entry ", 0) == 0) ids.push_back(std::stol(line.substr(6)));
  return ids;
}

// Every index of the ledger in dir agrees with its table (Table::check_indexes); "" or why not.
inline std::string indexes_fault(const std::string& dir) {
  Open o(dir, kFirstDay, "");
  std::string faults;
  for (int table : {ledger::OPTION1, ledger::CASHB1, ledger::NAMES1}) {
    dbase::select_table(table);
    std::string why;
    if (dbase::check_indexes(&why) != 0) faults += why + "\n";
  }
  return faults + o.errors();
}

}  // namespace audit_test
