// The browse screens of the cash book CASHB1, one item per line under column headings: the
// cash book browse screen (the browse screen of main-menu entry 0, beside the net entry form)
// and the reconciliation screen of main-menu entry 7 (reconcile_cashbook below), whose net
// amount hook shows each item's net cash effect in its MEMO column.
#pragma once

namespace browser {

// Painters (record_browser.h): each defines its window over screen rows 1-23, columns 0-79,
// and places one line of entry fields on row -1.
int cashbook_browse_screen();
int reconcile_screen();

// The net cash effect of the item in CASHB1's record buffer: (NETRECD + VATRECD) - NETPAID -
// VATPAID, blank amounts reading as 0.
double net_cash_amount();

// The per-record hook of the reconciliation: writes net_cash_amount() on `row` of `window`
// at column 60, 8 wide with 2 decimals (8 asterisks when too wide), in the window's colour.
// Lines past the last record show 0.00.
void net_amount_hook(int window, int row);

// Main-menu entry 7: the facility on CASHB1 in CBA3 order from its first item, on the
// reconciliation screen alone, each line with its net cash effect.
void reconcile_cashbook();

}  // namespace browser
