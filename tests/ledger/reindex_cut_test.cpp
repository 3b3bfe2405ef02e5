// Reindex of the main menu (options, cash book, names, each index rebuilt beside the old one
// and renamed into place) cut at every point: from the nth call that changes the disk on,
// nothing more reaches it, as when the process is killed there. The next opening must find
// every index consistent with its table, report nothing, and leave no work file: the folder
// holds the ledger's eleven files only. Before, a cut in the names' part left NAMn.NDX.tmp for
// good, since NAMES1 is opened without its lock first and its indexes attached before the lock
// was taken.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/audit_log.h"
#include "ledger/ledger.h"
#include "tests/dbase/faulty_fs.h"
#include "tests/dbase/scratch_dir.h"

namespace {

using varnholt_test::FaultyFileSystem;
using varnholt_test::ScopedFileSystem;

void add(int table, const std::vector<std::pair<dbase::FieldHandle, std::string>>& fields) {
  dbase::select_table(table);
  ASSERT_EQ(dbase::go_record(0), 0);
  for (const auto& [field, text] : fields) ASSERT_EQ(dbase::write_field(field, text), 0);
  ASSERT_EQ(dbase::append(), 0);
}

int reindex_ledger() {
  int r = 0;
  for (ledger::TableId table : {ledger::TableId::kOptions, ledger::TableId::kCashbook, ledger::TableId::kNames})
    if (ledger::use_table(table) < 0 || dbase::reindex() != 0) r = -1;
  return r;
}

TEST(ReindexCut, EveryPointLeavesConsistentIndexesAndNoWorkFileAfterTheNextOpening) {
  testing_support::ScratchDir dir;
  std::vector<int> errors;
  dbase::set_error_handler([&](int code, const std::vector<std::string>&) { errors.push_back(code); });
  std::string existing;
  ASSERT_EQ(ledger::create_ledger("", &existing), 0);
  ledger::open_ledger();
  add(ledger::OPTION1, {{ledger::OPTION, "1"}, {ledger::YOURN, "Hollin Joinery"}});
  for (int i = 1; i <= 12; ++i) {
    add(ledger::CASHB1, {{ledger::CASHREF2, "R" + std::to_string(i % 5)}, {ledger::CB_NO, std::to_string(i % 3)},
                         {ledger::NL_NO, std::to_string(100 + i % 4)}, {ledger::VAT_CODE, std::to_string(i % 2)}});
    add(ledger::NAMES1, {{ledger::ALLNAMES, "Name " + std::to_string(i)}, {ledger::CASHB_NO, std::to_string(i % 3)},
                         {ledger::NOMINAL_NO, std::to_string(100 + i)}});
  }
  ledger::close_ledger();
  ASSERT_TRUE(errors.empty());
  const char* const* names = ledger::ledger_file_names();
  std::set<std::string> ledger_files(names, names + ledger::kLedgerFiles);
  ledger_files.insert(ledger::kAuditLogName);

  long names_cuts_leaving_a_file = 0;
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 500) << "the reindex never went through";
    SCOPED_TRACE("cut at call " + std::to_string(n));
    FaultyFileSystem fs;
    long injected;
    {
      ScopedFileSystem use(fs);
      ledger::open_ledger();
      fs.fail_from(FaultyFileSystem::kMutations, n);
      (void)reindex_ledger();
      ledger::close_ledger();  // a dead process writes nothing more as its tables close
      injected = fs.faults_injected();
    }
    for (const std::string& name : testing_support::folder_files())
      names_cuts_leaving_a_file += name.rfind("NAM", 0) == 0 && name.size() > 4 &&
                                   name.compare(name.size() - 4, 4, ".tmp") == 0;
    errors.clear();
    ledger::open_ledger();  // the next start
    EXPECT_TRUE(errors.empty()) << "reported at the opening: " << errors.front();
    for (int table : {ledger::OPTION1, ledger::CASHB1, ledger::NAMES1}) {
      dbase::select_table(table);
      std::string why;
      EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
    }
    ledger::close_ledger();
    EXPECT_EQ(testing_support::folder_files(), ledger_files);
    if (injected == 0) {
      std::printf("reindex cut: %ld points, %ld left a rebuilt names index behind, none after the next opening\n",
                  n - 1, names_cuts_leaving_a_file);
      break;
    }
  }
  EXPECT_GE(names_cuts_leaving_a_file, 3) << "no cut fell between a names index's rebuild and its rename";
  dbase::set_error_handler(nullptr);
}

}  // namespace
