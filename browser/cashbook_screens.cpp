// The cash book browse and reconciliation screens, each its frame and its table of columns,
// and main-menu entry 7, which reconciles the cash book in cash-book-number order.
#include "browser/cashbook_screens.h"

#include "browser/record_browser.h"
#include "browser/record_form.h"
#include "core/frame.h"
#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "platform/window.h"

namespace browser {
namespace {

using namespace ledger;

constexpr ListColumn kCashbookColumns[] = {
    {"Ref  ", 1, &CASHREF2, 1},      {"CBNO", 7, &CB_NO, 8},        {" Date ", 11, &DATE, 11},
    {"Per", 20, &PERIOD, 20},        {"Detail", 24, &DETAILS, 23, 8}, {"V", 32, &VAT_CODE, 32},
    {"Net recd", 34, &NETRECD, 34},  {"Vat recd", 43, &VATRECD, 43}, {"Net paid", 52, &NETPAID, 52},
    {"Vat paid", 61, &VATPAID, 61},  {"Nom ", 70, &NL_NO, 70},      {"Rec", 74, &BANK_REC, 74},
};

// The first field stands at column 0, so it covers the deletion mark.
constexpr ListColumn kReconcileColumns[] = {
    {"Ref  ", 0, &CASHREF2, 0},     {"CBNO", 6, &CB_NO, 7},        {" Date ", 11, &DATE, 11},
    {"Rec", 19, &BANK_REC, 20},     {"Netrecd", 23, &NETRECD, 23}, {"VATrecd", 32, &VATRECD, 32},
    {"Netpaid", 41, &NETPAID, 41},  {"VATpaid", 50, &VATPAID, 50},
};
constexpr const char* kMemoHeading = " MEMO ";
constexpr int kMemoColumn = 60;
constexpr int kMemoWidth = 8;

}  // namespace

int cashbook_browse_screen() { return paint_list(core::kCashbookBrowseFrame, kCashbookColumns); }

int reconcile_screen() {
  const int w = paint_list(core::kReconcileFrame, kReconcileColumns);
  if (w >= 0) platform::window_write(1, kMemoColumn, kMemoHeading);
  return w;
}

double net_cash_amount() {
  return dbase::field_number(NETRECD) + dbase::field_number(VATRECD) -
         dbase::field_number(NETPAID) - dbase::field_number(VATPAID);
}

void net_amount_hook(int window, int row) {
  platform::window_select(window);
  platform::window_write_number(row, kMemoColumn, net_cash_amount(), kMemoWidth, 2);
}

void reconcile_cashbook() {
  if (ledger::use_table(ledger::TableId::kCashbook) < 0) return;
  dbase::select_index(ledger::CBA3);
  (void)dbase::go_top();
  set_record_hook(net_amount_hook);
  run_record_browser(reconcile_screen, nullptr, StartScreen::kBrowse);
}

}  // namespace browser
