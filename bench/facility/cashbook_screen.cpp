/*
 * Hands the browser's list painter a frame and a table of headings, positions and fields, and
 * returns the painter's result.
 */
#include "bench/facility/cashbook_screen.h"

#include "browser/entry_fields.h"
#include "browser/record_form.h"
#include "core/frame.h"
#include "ledger/ledger.h"

namespace facility_bench {
namespace {

using browser::ListColumn;
using namespace ledger;

// The fields are given by address, which is constant, so the table can be constexpr although the
// ledger's handles are variables.
constexpr ListColumn kColumns[] = {
    {"Ref  ", 1, &CASHREF2, 1},  {"CBNO", 7, &CB_NO, 8},        {" Date ", 11, &DATE, 11},
    {"Per", 20, &PERIOD, 20},    {"Detail", 24, &DETAILS, 23, 8}, {"V", 32, &VAT_CODE, 32},
    {"Net recd", 34, &NETRECD, 34}, {"Vat recd", 43, &VATRECD, 43}, {"Net paid", 52, &NETPAID, 52},
    {"Vat paid", 61, &VATPAID, 61}, {"Nom ", 70, &NL_NO, 70},     {"Rec", 74, &BANK_REC, 74},
};

}  // namespace

int cashbook_browse_screen() { return browser::paint_list(core::kCashbookBrowseFrame, kColumns); }

}  // namespace facility_bench
