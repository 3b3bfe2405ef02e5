// The name look-up by number that the entry forms and the reports share: which entry names a
// number, and what the look-up leaves selected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "ledger/names.h"
#include "tests/dbase/scratch_dir.h"

namespace {

using namespace ledger;

class FindName : public ::testing::Test {
 protected:
  void SetUp() override {
    dbase::set_error_handler(
        [this](int code, const std::vector<std::string>&) { errors_.push_back(code); });
    std::string existing;
    ASSERT_EQ(create_ledger(dir_.path(), &existing), 0);
    open_ledger();
  }
  void TearDown() override {
    close_ledger();
    dbase::set_error_handler(nullptr);
  }
  // An entry whose numbers are written as the texts given, as another program may store them.
  static void add_name(const char* name, const char* cash_book, const char* nominal) {
    dbase::select_table(NAMES1);
    (void)dbase::go_record(0);
    (void)dbase::write_field(ALLNAMES, name);
    (void)dbase::write_field(CASHB_NO, cash_book);
    (void)dbase::write_field(NOMINAL_NO, nominal);
    ASSERT_EQ(dbase::append(), 0);
  }

  testing_support::ScratchDir dir_;
  std::vector<int> errors_;
};

TEST_F(FindName, OnlyAnEntryBearingExactlyTheNumberNamesIt) {
  add_name("Bank Account", " 1", "901");
  add_name("Second Bank", " 1", "902");
  add_name("Petty Cash", " 5", "905");
  add_name("Office Costs", "97", "  5");
  add_name("Half Account", "98", "7.5");  // no whole number
  const struct {
    const char* what;
    int index;
    dbase::FieldHandle key;
    double number;
    const char* name;  // nullptr: not found
  } cases[] = {
      {"a cash book, the first of two in NAM2 order", NAM2, CASHB_NO, 1, "Bank Account"},
      {"5 as a cash book", NAM2, CASHB_NO, 5, "Petty Cash"},
      {"5 as a nominal account", NAM3, NOMINAL_NO, 5, "Office Costs"},
      {"a nominal number only: no cash book", NAM2, CASHB_NO, 901, nullptr},
      {"between two numbers", NAM3, NOMINAL_NO, 6, nullptr},
      {"7.5 is not 7, though 7 cut from it is", NAM3, NOMINAL_NO, 7, nullptr},
      {"7.5 itself", NAM3, NOMINAL_NO, 7.5, "Half Account"},
      {"past the last: the blank buffer names nothing", NAM2, CASHB_NO, 99, nullptr},
      {"0", NAM2, CASHB_NO, 0, nullptr},
  };
  for (const auto& c : cases) {
    dbase::select_table(CASHB1);
    const bool found = find_name(c.index, c.key, c.number);
    EXPECT_EQ(found, c.name != nullptr) << c.what;
    if (found) {
      std::string name = dbase::field_text(ALLNAMES);
      name.erase(name.find_last_not_of(' ') + 1);
      EXPECT_EQ(name, c.name) << c.what;
    }
    EXPECT_EQ(dbase::selected_table(), NAMES1) << c.what;
    EXPECT_EQ(dbase::selected_index(), c.index) << c.what;
  }
  EXPECT_TRUE(errors_.empty());
}

// Without the index there is nothing to search, and no table is selected or moved.
TEST_F(FindName, AnIndexThatIsNotOpenFindsNothingAndSelectsNothing) {
  add_name("Bank Account", " 1", "901");
  dbase::select_table(CASHB1);
  dbase::select_index(CBA3);
  EXPECT_FALSE(find_name(-1, CASHB_NO, 1));
  EXPECT_EQ(dbase::selected_table(), CASHB1);
  EXPECT_EQ(dbase::selected_index(), CBA3);
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
