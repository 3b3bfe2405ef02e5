// VAT codes, the nine rates and the VAT arithmetic of the cash-book entry screens.
//
// Codes. A cash-book item's VAT_CODE (N 1; blank reads as 0) chooses the rate its VAT is
// worked out at: 1 to 9 take VAT1 to VAT9 of the options record, 0 (outside the scope of
// VAT) and any other value take 0. Nothing ties a code to receipts or payments.
//
// Rates. VAT1 to VAT9 are percentages (17.50 is 17.5 per cent). load_vat_rates copies them
// into process-wide values when a VAT entry screen starts; the calculations use those copies,
// so a change to the options takes effect at the next VAT entry screen.
//
// Arithmetic. Every amount the entry screens calculate is worked out by the functions below
// and nowhere else: in long double (a 64-bit mantissa), multiplication first and then the
// division, taken as a double and rounded to the hundredth as the table library stores an
// N 8.2 field (dbase::round_half_even: the double's exact value is rounded, a double exactly
// half-way going to the even hundredth, so 0.125 is 0.12 and 0.375 is 0.38, while 1.00 x 17.5
// / 100, the double 0.17499999999999998889..., is 0.17). The results are therefore exactly
// what the record will hold.
#pragma once

#include <array>
#include <optional>

namespace entry {

inline constexpr int kVatRateCount = 9;
using VatRates = std::array<double, kVatRateCount>;  // VAT1 first

// Selects OPTION1 with its index OPT1, searches for the key 1 (the options record) and reads
// VAT1 to VAT9 of the record the search stops on, whatever its result: with no options
// record at all every rate is 0. When OPTION1 cannot be opened (the error box has been shown)
// every rate is 0 as well. Leaves OPTION1 selected if it could be opened.
void load_vat_rates();

// The rates as last loaded (or set by a test); all 0 before the first load.
const VatRates& vat_rates();
void set_vat_rates(const VatRates& rates);

// The rate of a VAT code: VAT1..VAT9 for 1..9, 0 for any other value.
double vat_rate(long code);
// The rate of the current CASHB1 record's VAT_CODE, as typed into the record buffer.
double current_vat_rate();

// An amount as the N 8.2 field will hold it: taken as a double, rounded to the hundredth.
double stored_amount(long double value);

// The VAT on a net amount: net x rate / 100.
double vat_on_net(double net, double rate);

// A gross amount split into its net and its VAT, which add up to the gross to the penny: the
// VAT is gross x rate / (rate + 100), and the net is the gross less that VAT, both in
// hundredths. Rounding gross x 100 / (rate + 100) on its own would give the same net
// wherever the two roundings add up (117.50 at 17.5 is 100.00 + 17.50, 10.00 is 8.51 + 1.49),
// and a penny out where they do not (369.87 at 20 would be 308.23 + 61.65); a bank that paid
// the gross leaves no room for the penny. The gross counts as its hundredths, as its entry
// field holds it.
struct GrossSplit {
  double net;
  double vat;
};
GrossSplit split_gross(double gross, double rate);

// What a calculation sets in a record: each amount it works out, or nothing where the amount
// stays as the user typed it.
struct WorkedAmounts {
  std::optional<double> net_received, vat_received, net_paid, vat_paid;
};

// The net VAT screen's calculation, once the user has asked for it: the VAT on each net
// amount above 0 (received and paid independently). A net amount of 0 or below works out
// nothing.
WorkedAmounts vat_on_net_amounts(double net_received, double net_paid, double rate);

// The gross screen's calculation: a gross amount received above 0 is split into the net and
// VAT received; otherwise a gross amount paid above 0 into the net and VAT paid. Received
// takes precedence (a gross amount paid beside it works nothing out); gross amounts of 0 or
// below work nothing out.
WorkedAmounts split_gross_amounts(double gross_received, double gross_paid, double rate);

}  // namespace entry
