// An empty ledger in a scratch folder, opened through the ledger handles, with the table
// library's errors collected instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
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
    ASSERT_EQ(dbase::go_record(0), 0);
    ASSERT_EQ(dbase::write_field(ledger::CASHREF2, ref), 0);
    ASSERT_EQ(dbase::write_field(ledger::DATE, date), 0);
    ASSERT_EQ(dbase::write_field(ledger::NETRECD, netrecd), 0);
    ASSERT_EQ(dbase::append(), 0);
    ASSERT_EQ(dbase::flush(), 0);
  }

  // Makes CASHB1.DBF in the current folder again, empty, with every field of the cash book
  // but `left_out`, as a file made elsewhere might be. The ledger must be closed.
  static void make_cashbook_without(const std::string& left_out) {
    const std::vector<dbase::FieldSpec> fields = {
        {"CASHREF2", 'C', 6, 0}, {"CB_NO", 'N', 2, 0},    {"DATE", 'D', 8, 0},    {"PERIOD", 'N', 2, 0},
        {"DETAILS", 'C', 15, 0}, {"VAT_CODE", 'N', 1, 0}, {"NETRECD", 'N', 8, 2}, {"VATRECD", 'N', 8, 2},
        {"NETPAID", 'N', 8, 2},  {"VATPAID", 'N', 8, 2},  {"NL_NO", 'N', 3, 0},   {"BANK_REC", 'N', 2, 0}};
    std::vector<dbase::FieldSpec> kept;
    for (const dbase::FieldSpec& f : fields)
      if (f.name != left_out) kept.push_back(f);
    ASSERT_EQ(kept.size(), fields.size() - 1) << "the cash book has no field " << left_out;
    ASSERT_TRUE(std::filesystem::remove("CASHB1.DBF"));
    ASSERT_EQ(dbase::Table::create("CASHB1.DBF", kept), 0);
  }

  testing_support::ScratchDir dir;
  bool created = false;
  std::vector<int> errors;
};

}  // namespace browser::testing
