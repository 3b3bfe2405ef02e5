// A small table with one field of each kind the ledger uses, made fresh in a scratch folder,
// and an error handler that records what the library reported.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "tests/dbase/scratch_dir.h"

namespace testing_support {

struct Reported {
  int code;
  std::vector<std::string> extra;
};

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbase::set_error_handler([this](int code, const std::vector<std::string>& extra) {
      reported.push_back({code, extra});
    });
  }
  void TearDown() override {
    (void)dbase::close_all();
    dbase::set_error_handler(nullptr);
  }

  // ITEMS.DBF: REF C6, BOOK N2, DATE D8, AMOUNT N8.2, NOTE C15.
  void make_items_table() {
    ASSERT_EQ(dbase::Table::create("ITEMS.DBF", {{"REF", 'C', 6, 0},
                                                  {"BOOK", 'N', 2, 0},
                                                  {"DATE", 'D', 8, 0},
                                                  {"AMOUNT", 'N', 8, 2},
                                                  {"NOTE", 'C', 15, 0}}),
              0);
  }
  void open_items() {
    table = dbase::open_table("items");
    ASSERT_GE(table, 0);
    ref = dbase::field_by_name("REF");
    book = dbase::field_by_name("book");
    date = dbase::field_by_name("DATE");
    amount = dbase::field_by_name("AMOUNT");
    note = dbase::field_by_name("NOTE");
  }
  // BYREF.NDX on REF (character), BYBOOK.NDX on BOOK (numeric), BYDATE.NDX on DATE (date),
  // created empty for the open ITEMS table.
  void make_items_indexes() {
    const dbase::RecordLayout& layout = dbase::table_object(table)->layout();
    ASSERT_EQ(dbase::Index::create("BYREF.NDX", "REF", layout), 0);
    ASSERT_EQ(dbase::Index::create("BYBOOK.NDX", "BOOK", layout), 0);
    ASSERT_EQ(dbase::Index::create("BYDATE.NDX", "DATE", layout), 0);
  }
  // A new ITEMS table with its three empty indexes, open.
  void make_indexed_items() {
    make_items_table();
    open_items();
    make_items_indexes();
    reopen();
  }
  // Closes everything and opens ITEMS again with its three indexes; BYREF, opened last, is
  // the selected one.
  void reopen() {
    (void)dbase::close_all();
    open_items();
    ASSERT_GE(dbase::open_index("BYBOOK"), 0);
    ASSERT_GE(dbase::open_index("BYDATE"), 0);
    ASSERT_GE(dbase::open_index("BYREF"), 0);
  }
  void add(const std::string& r, long b, const std::string& d, double a, const std::string& n = "") {
    ASSERT_EQ(dbase::go_record(0), 0);
    ASSERT_EQ(dbase::write_field(ref, r), 0);
    ASSERT_EQ(dbase::write_field_integer(book, b), 0);
    ASSERT_EQ(dbase::write_field(date, d), 0);
    ASSERT_EQ(dbase::write_field(amount, a), 0);
    ASSERT_EQ(dbase::write_field(note, n), 0);
    ASSERT_EQ(dbase::append(), 0);
  }
  bool reported_code(int code) const {
    for (const Reported& r : reported)
      if (r.code == code) return true;
    return false;
  }

  ScratchDir dir;
  std::vector<Reported> reported;
  int table = -1;
  dbase::FieldHandle ref, book, date, amount, note;
};

}  // namespace testing_support
