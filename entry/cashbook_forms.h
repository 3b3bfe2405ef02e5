// The single-item forms of the cash book CASHB1, the edit painters of main-menu entries 0
// and 2 (the net entry form, VAT typed by the user), 3 (the non-VAT form), 4 (the gross entry
// form) and 5 (the net VAT form). Each defines its window over screen rows 1-23, columns
// 0-79, writes its labels and places its entry fields in the order the cursor visits them,
// then returns the window (record_browser.h). The fields edit the current record in place;
// the gross amounts and the calculate-VAT flag are the screen variables of vat_entry.h.
#pragma once

namespace entry {

int net_entry_form();
int non_vat_form();
int gross_entry_form();
int net_vat_form();

}  // namespace entry
