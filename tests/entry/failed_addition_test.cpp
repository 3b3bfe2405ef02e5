// An addition on the gross entry form that cannot be appended (a write of the cash book fails,
// as on a full disk): the error is the table library's, and the items already stored stay as
// they were. Add Copy edits a copy of the current item in the record buffer, and the gross
// calculation writes the amounts it works out into that buffer; when the append fails, that
// edited copy must not end up over the item it was copied from.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "browser/record_browser.h"
#include "dbase/dbase.h"
#include "entry/cashbook_forms.h"
#include "entry/vat.h"
#include "entry/vat_entry.h"
#include "ledger/ledger.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "tests/browser/scratch_ledger.h"
#include "tests/dbase/faulty_fs.h"

namespace entry {
namespace {

using browser::testing::ScratchLedger;
using varnholt_test::FaultyFileSystem;
using varnholt_test::ScopedFileSystem;
using namespace platform;

// The first record of a .DBF image, as its bytes stand on disk.
std::string first_record(const std::string& image) {
  if (image.size() < 12) return {};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(image[i]); };
  const std::size_t header = byte(8) | byte(9) << 8, length = byte(10) | byte(11) << 8;
  return image.size() < header + length ? std::string() : image.substr(header, length);
}

class FailedAddition : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ledger_.created);
    ScratchLedger::add_item("CHQ001", "20260315", 100);
    set_vat_rates({17.5, 0, 0, 0, 17.5, 0, 0, 0, 0});
    clear_screen_variables();
    out_ = std::fopen("/dev/null", "w");
    in_ = std::fopen("/dev/null", "r");
    ASSERT_EQ(terminal_init_on(out_, in_, "xterm-256color"), 0);
  }
  void TearDown() override {
    browser::set_record_hook(nullptr);
    browser::set_abandon_hook(nullptr);
    terminal_shutdown();
    std::fclose(out_);
    std::fclose(in_);
    set_vat_rates({});
  }
  std::string cash_book_file() const {
    std::string image;
    if (FILE* f = std::fopen((ledger_.dir.path() + "/CASHB1.DBF").c_str(), "rb")) {
      char buf[4096];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) image.append(buf, n);
      std::fclose(f);
    }
    return image;
  }

  FaultyFileSystem fs_;
  ScopedFileSystem use_{fs_};  // before the ledger opens its files through it
  ScratchLedger ledger_;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
};

TEST_F(FailedAddition, ACopyThatCannotBeAppendedLeavesItsOriginalAsItWas) {
  const std::string before = first_record(cash_book_file());
  ASSERT_FALSE(before.empty());
  // C, a new reference (six characters go on by themselves), Enter past the cash book, date,
  // period, details and VAT code, 117.50 received gross, then Ctrl+End and Enter to accept.
  for (int key : std::initializer_list<int>{'C', 'C', 'H', 'Q', '0', '0', '2'}) key_push_back(key);
  for (int i = 0; i < 5; ++i) key_push_back(kKeyEnter);
  for (int key : std::initializer_list<int>{'1', '1', '7', '.', '5', '0', kKeyCtrlEnd, kKeyEnter, 'X'}) key_push_back(key);
  fs_.set_filter("CASHB1.DBF");
  fs_.fail_nth(FaultyFileSystem::kWrite, 1);  // the append's first write, and only that

  dbase::select_table(ledger::CASHB1);
  dbase::select_index(ledger::CBA2);
  browser::set_record_hook(gross_calculation);
  browser::set_abandon_hook(clear_screen_variables);
  browser::run_record_browser(nullptr, gross_entry_form, browser::StartScreen::kEdit);

  EXPECT_EQ(fs_.faults_injected(), 1);
  EXPECT_FALSE(ledger_.errors.empty()) << "the failed append is reported";
  dbase::select_table(ledger::CASHB1);
  EXPECT_EQ(dbase::record_count(), 1);
  EXPECT_EQ(first_record(cash_book_file()), before) << "the original item is unchanged on disk";
  std::string why;
  EXPECT_EQ(dbase::check_indexes(&why), 0) << why;
}

}  // namespace
}  // namespace entry
