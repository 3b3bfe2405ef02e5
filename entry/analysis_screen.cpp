// Main-menu entry 6: sheet after sheet until the user wants no more. Each sheet is read
// twice (the first reading, if ended with Esc, is followed by the totals), then posted on
// the user's word.
#include <string>
#include <string_view>
#include <vector>

#include "browser/entry_fields.h"
#include "browser/record_browser.h"
#include "core/backdrop.h"
#include "entry/actions.h"
#include "entry/analysis_sheet.h"
#include "entry/sheet_posting.h"
#include "ledger/ledger.h"
#include "platform/keys.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace entry {
namespace {

bool is_no(int key) { return key == 'n' || key == 'N'; }

// "lines 1 2 3 and the VAT line", "line 4", "none".
std::string lines_text(const std::vector<int>& lines) {
  std::string numbers;
  bool vat = false;
  int count = 0;
  for (int n : lines) {
    if (n == kVatLineNumber) {
      vat = true;
      continue;
    }
    numbers += " " + std::to_string(n);
    ++count;
  }
  if (count == 0) return vat ? "the VAT line" : "none";
  std::string text = (count == 1 ? "line" : "lines") + numbers;
  return vat ? text + " and the VAT line" : text;
}

// After a write failed part way (the error box has said why): which lines are in the cash
// book and which are not.
void show_posting_failure(const PostingOutcome& outcome) {
  const std::string posted = "Posted:     " + lines_text(outcome.posted);
  const std::string not_posted = "Not posted: " + lines_text(outcome.not_posted);
  platform::message_box({"Posting stopped: a write failed", "", posted, not_posted, "Press a key to continue"});
}

// The window is left shown with its fields released once posted (or, if not, still placed).
void ask_about_posting(int window, const AnalysisSheet& sheet) {
  const int key = platform::message_box({"Do you want to post entries ?", "", "Yes or No? Enter Y  or N ! "});
  if (is_no(key)) return;
  const PostingOutcome outcome = post_sheet(sheet);
  platform::window_select(window);
  if (outcome.failed) show_posting_failure(outcome);
  if (!outcome.refused.empty()) platform::message_box({outcome.refused});
  browser::release_fields(window);
}

// Returns whether the user wants another sheet.
bool run_one_sheet() {
  AnalysisSheet& sheet = analysis_sheet();
  blank_sheet(sheet);
  const int w = paint_analysis_sheet(sheet);
  if (w < 0) return false;
  if (browser::read_fields(w) == platform::kKeyEsc) {
    show_totals(add_up(sheet));
    platform::message_box({"Modify entries & press ESC to finish", "Press key to continue"});
  }
  browser::read_fields(w);
  // A date left unchecked by Esc must not reach the cash book: the sheet is read again until
  // its date is a real day (or blank), as the date field itself insists when it is left.
  while (!sheet_date_valid(sheet)) {
    platform::message_box({" Illegal Date: ", sheet_date_text(sheet)});
    browser::read_fields(w);
  }
  ask_about_posting(w, sheet);
  const bool another = !is_no(platform::message_box({"Do you want to post more entries ?", "", "Yes or No? Enter Y or N !"}));
  browser::release_fields(w);
  platform::window_close(w);
  return another;
}

}  // namespace

void multiple_analysis() {
  // Without CASHB1 (its error box has just been shown) a sheet could not be posted.
  if (ledger::use_table(ledger::TableId::kCashbook) < 0) return;
  browser::set_record_hook(browser::do_nothing_hook);
  core::close_backdrop();
  while (run_one_sheet()) {
  }
}

}  // namespace entry
