// The VAT-calculating entry screens' variables and per-record hooks: the gross entry form of
// main-menu entry 4, which splits a gross amount into net and VAT, and the net VAT form of
// entry 5, which works the VAT out on the net amounts when asked (entry/vat.h does the sums).
#pragma once

#include <cstdint>

namespace entry {

// The screen variables, process-wide, edited through entry fields of the forms like table
// fields but never stored: what the user types lives from the end of an edit to the hook
// call that follows it, which clears them, so a record always shows them as 0.00 and F.
extern double gross_received;
extern double gross_paid;
extern std::int16_t calculate_vat;  // true (non-zero): work the VAT out on the net amounts

// The hook of entry 4: with a gross amount received above 0, sets NETRECD and VATRECD of the
// current CASHB1 record from it at the rate of its VAT code; otherwise, with a gross amount
// paid above 0, NETPAID and VATPAID. Then clears both gross amounts and runs the names
// lookup. Other amounts stay as the user typed them.
void gross_calculation(int window, int row);

// The hook of entry 5: when the flag is set, sets VATRECD from a NETRECD above 0 and VATPAID
// from a NETPAID above 0, at the rate of the record's VAT code as typed in this very edit.
// Then clears the flag, whether or not it was set, and runs the names lookup.
void net_vat_calculation(int window, int row);

// The abandon hook of both screens (record_browser.h): an edit the user abandoned takes its
// gross amounts and flag with it, so that the paint that follows changes nothing.
void clear_screen_variables();

}  // namespace entry
