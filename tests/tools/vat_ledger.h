// What the VAT return tests share: a small ledger written for a case, and varnholt-vat run on
// it as a user runs it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/fixtures/ledger_records.h"

namespace vat_test {

inline const std::string kSetup = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-setup";
inline const std::string kVat = std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-vat";

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An item of a case: the cash-book item, and whether it is marked for deletion.
struct CaseItem {
  fixtures::CashItem item;
  bool deleted = false;
};

// A new ledger in dir (varnholt-setup: the options record with VAT1 and VAT5 at 20, VAT3 and
// VAT7 at 5, the others 0), with VAT9 at vat9 and the items appended in order (record 1
// first). The current directory is dir's parent before and after.
inline testing::AssertionResult make_vat_ledger(const std::string& dir, const std::vector<CaseItem>& items,
                                                double vat9 = 12.5) {
  if (std::system((kSetup + " " + dir + " >/dev/null 2>&1").c_str()) != 0)
    return testing::AssertionFailure() << "varnholt-setup " << dir << " failed";
  char* cwd = getcwd(nullptr, 0);
  const std::string back = cwd ? cwd : ".";
  std::free(cwd);
  if (chdir(dir.c_str()) != 0) return testing::AssertionFailure() << "cannot enter " << dir;
  int errors = 0;
  dbase::set_error_handler([&errors](int, const std::vector<std::string>&) { ++errors; });
  ledger::open_ledger();
  dbase::select_table(ledger::OPTION1);
  dbase::select_index(ledger::OPT1);
  if (dbase::seek_number(1) != dbase::kMoved || dbase::write_field(ledger::VAT9, vat9) != 0) ++errors;
  for (const CaseItem& c : items) {
    if (fixtures::append_item(c.item) != 0) ++errors;
    if (c.deleted && dbase::mark_deleted() != 0) ++errors;
  }
  if (dbase::flush() != 0) ++errors;
  ledger::close_ledger();
  dbase::set_error_handler(nullptr);
  if (chdir(back.c_str()) != 0) return testing::AssertionFailure() << "cannot go back to " << back;
  if (errors > 0) return testing::AssertionFailure() << errors << " errors writing the ledger";
  return testing::AssertionSuccess();
}

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// varnholt-vat with args (shell words) from the current directory.
inline ToolRun run_vat(const std::string& args, const std::string& env = "") {
  const std::string command = env + (env.empty() ? "" : " ") + kVat + " " + args + " >vat.out 2>vat.err";
  const int status = std::system(command.c_str());
  ToolRun r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp("vat.out");
  r.err = slurp("vat.err");
  return r;
}

}  // namespace vat_test
