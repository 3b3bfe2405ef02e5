// An empty ledger in a scratch folder, opened through the ledger handles, with the table
// library's errors collected instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/dbase/scratch_dir.h"

namespace browser::testing {

class ScratchLedger {
 public:
  ScratchLedger() {
    dbase::set_error_handler(
        [this](int code, const std::vector<std::string>&) { errors.push_back(code); });
    std::string existing;
    created = ledger::create_ledger(dir.path(), &existing) == 0;
    ledger::open_ledger();
  }
  ~ScratchLedger() {
    ledger::close_ledger();
    dbase::set_error_handler(nullptr);
  }

  // Appends a cash-book item with these fields (the rest blank).
  static void add_item(const char* ref, const char* date, double netrecd) {
    dbase::select_table(ledger::CASHB1);
    dbase::go_record(0);
    dbase::write_field(ledger::CASHREF2, ref);
    dbase::write_field(ledger::DATE, date);
    dbase::write_field(ledger::NETRECD, netrecd);
    dbase::append();
    dbase::flush();
  }

  testing_support::ScratchDir dir;
  bool created = false;
  std::vector<int> errors;
};

}  // namespace browser::testing
