// The reconcile tool's tests: a small ledger written for a case, the tool run on it, and the
// ledger's files read back as bytes (to show that nothing was written) or through python3-dbf
// (an independent reader of the tables).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/fixtures/ledger_records.h"

namespace reconcile_test {

// Makes a ledger in the current directory (in place of the one there) with an options record whose VAT1 to VAT9 are
// `rates` (VAT1 first) and the items, in record order. False when anything failed.
bool make_ledger(const std::vector<fixtures::CashItem>& items, const std::vector<double>& rates = {});

struct ToolRun {
  int status = -1;
  std::string out, err;
};
// Runs varnholt-reconcile with `args` (shell words) in the current directory.
ToolRun run_reconcile(const std::string& args);

void write_text(const std::string& path, const std::string& text);
// Every file of the current directory, name to bytes.
std::map<std::string, std::string> folder_files();

// The CASHB1 records as python3-dbf reads them, one line a record:
// "REF|CB|YYYYMMDD|PERIOD|DETAILS|CODE|NETRECD|VATRECD|NETPAID|VATPAID|NL|BANK_REC|deleted",
// amounts with two decimals; "" with *skip set when python3-dbf is missing.
std::vector<std::string> dbf_cash_book(bool* skip);

}  // namespace reconcile_test
