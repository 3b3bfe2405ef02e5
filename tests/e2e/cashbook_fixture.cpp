/*
 * Builds the ledger that the cash-book screen tests run on and gives them two sides to compare:
 * what the table and its indexes hold on disk, and what a form should look like on the terminal.
 * The ledger has to be made before the program is started on the same directory. The disk helpers
 * take only that directory and read again on every call, so a test can hold one result as a
 * snapshot and compare a later one with it.
 */
#include "tests/e2e/cashbook_fixture.h"

#include <algorithm>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tests/e2e/disk_check.h"
#include "tests/e2e/record_screens.h"

namespace e2e {

// The position here fixes the record number, and tests index records by it: element 1, DEP001, is
// record 2. Amounts left out keep the defaults of CashItem.
const std::vector<CashItem> kCashbookItems = {
    {.ref = "CHQ001", .cash_book = 1, .date = "20260105", .period = 1, .details = "Office chairs",
     .vat_code = 1, .net_paid = 50.00, .vat_paid = 8.75, .nominal = 5},
    {.ref = "DEP001", .cash_book = 1, .date = "20260110", .period = 1, .details = "Sales takings",
     .vat_code = 5, .net_received = 100.00, .vat_received = 17.50, .nominal = 200},
    {.ref = "CHQ002", .cash_book = 3, .date = "20260120", .period = 1, .details = "Unnamed book",
     .vat_code = 0, .net_paid = 10.00, .nominal = 777},
    {.ref = "CHQ003", .cash_book = 1, .date = "20260125", .period = 1, .details = "Stationery",
     .vat_code = 1, .net_paid = 40.00, .vat_paid = 5.00, .nominal = 5},
};

testing::AssertionResult make_cashbook_ledger(const std::string& dir, bool with_items) {
  testing::AssertionResult made = make_ledger(dir);
  if (!made) return made;
  LedgerSession ledger(dir);
  dbase::select_table(ledger::OPTION1);
  // The chain stops at the first non-zero result, so nothing is written unless go_top has found
  // the options record.
  if (dbase::go_top() != 0 || dbase::write_field(ledger::VAT1, 17.5) != 0 ||
      dbase::write_field(ledger::VAT5, 17.5) != 0 || dbase::flush() != 0)
    return testing::AssertionFailure() << "cannot set the VAT rates";
  for (const NameRow& n : kCashbookNames) {
    if (ledger.add_name(n.name, n.cash_book, n.nominal) != 0)
      return testing::AssertionFailure() << "cannot add the name " << n.name;
  }
  if (with_items) {
    for (const CashItem& item : kCashbookItems) {
      if (ledger.add_item(item) != 0) return testing::AssertionFailure() << "cannot add " << item.ref;
    }
  }
  if (!ledger.ok()) return testing::AssertionFailure() << "the cash-book ledger reported errors";
  return testing::AssertionSuccess();
}

std::string field_of(const std::string& record, DiskField field) {
  return record_field(record, field.offset, field.width);
}

DbfImage cashbook_on_disk(const std::string& dir) { return read_dbf(dir + "/CASHB1.DBF"); }

std::string cashbook_indexes_agree(const std::string& dir) {
  return indexes_agree(dir, cashbook_on_disk(dir), kCashbookIndexes);
}

std::string every_index_holds(const std::string& dir, long record) {
  for (const IndexKey& index : kCashbookIndexes) {
    const std::vector<long> order = index_order(dir, index);
    // A count other than 1 catches a duplicate entry as well as a missing one; the first index
    // that fails is the one reported.
    if (std::count(order.begin(), order.end(), record) != 1)
      return std::string(index.file) + " does not hold record " + std::to_string(record) + " once";
  }
  return "ok";
}

std::string slot_text(const Terminal& term, int inner_row) {
  return term.text(screen_row(inner_row), screen_col(50), kSlotWidth);
}

// The name must not exceed 20 characters, as the subtraction is unsigned and would wrap. "Sales"
// gets 15 blanks.
std::string slot_of(const std::string& name) { return name + std::string(kSlotWidth - name.size(), ' '); }

ScreenModel form_model(std::string_view title, bool with_browse, const std::vector<FormCell>& labels,
                       const std::vector<FormCell>& fields, const std::vector<FormCell>& slots) {
  ScreenModel m;
  if (with_browse) {
    put_menu_bar(&m, kEditBar);
  } else {
    put_menu_bar(&m, {"Help", "Modify", "Add", "Position", "Find", "Exit"});
  }
  put_frame(&m, kFormTop, 0, 23, 79, title);
  put_date_time_line(&m, kFormTop, 0);
  // Cell text is put as given, so callers pad it themselves; inner row 2, column 20 lands on
  // screen row 4, column 21.
  for (const FormCell& c : labels) m.put(screen_row(c.row), screen_col(c.col), c.text, 0x1E);
  for (const FormCell& c : slots) m.put(screen_row(c.row), screen_col(c.col), c.text, 0x1E);
  for (const FormCell& c : fields) m.put(screen_row(c.row), screen_col(c.col), c.text, 0x07);
  return m;
}

}  // namespace e2e
