/*
 * Holds one process-wide set of rates and turns amounts into the net and VAT figures that a record
 * will store. load_vat_rates fills the set from the options table, and current_vat_rate picks one
 * by the code in the record buffer, so it needs the rates loaded and the cash-book record current.
 * The calculations take their rate as an argument and touch neither the table nor the shared
 * rates. Their results pass through stored_amount, except the net of a split, which is a
 * difference of whole hundredths.
 */
#include "entry/vat.h"

#include <cstdint>

#include "dbase/dbase.h"
#include "dbase/numeric.h"
#include "ledger/ledger.h"

namespace entry {
namespace {

VatRates g_rates{};

constexpr int kAmountDecimals = 2;

}  // namespace

void load_vat_rates() {
  // Zeroed before the table is tried, so that the early return leaves zeros and not the rates of
  // an earlier load.
  g_rates.fill(0);
  if (ledger::use_table(ledger::TableId::kOptions) < 0) return;
  dbase::select_index(ledger::OPT1);
  (void)dbase::seek_number(1);  // the record the search stops on counts, found or not
  // The order is the meaning: the field at position i becomes the rate of code i + 1.
  const dbase::FieldHandle* fields[kVatRateCount] = {
      &ledger::VAT1, &ledger::VAT2, &ledger::VAT3, &ledger::VAT4, &ledger::VAT5,
      &ledger::VAT6, &ledger::VAT7, &ledger::VAT8, &ledger::VAT9};
  for (int i = 0; i < kVatRateCount; ++i) g_rates[i] = dbase::field_number(*fields[i]);
}

const VatRates& vat_rates() { return g_rates; }
void set_vat_rates(const VatRates& rates) { g_rates = rates; }

double vat_rate(long code) {
  // Tested before the subtraction below, since code 0 would index -1 and code 10 would read past
  // the array.
  if (code < 1 || code > kVatRateCount) return 0;
  return g_rates[code - 1];
}

double current_vat_rate() { return vat_rate(dbase::field_integer(ledger::VAT_CODE)); }

double stored_amount(long double value) {
  return dbase::round_half_even(static_cast<double>(value), kAmountDecimals);
}

double vat_on_net(double net, double rate) {
  // Widening one operand makes the whole product long double; rounding waits until after the
  // division.
  const long double product = static_cast<long double>(net) * rate;
  return stored_amount(product / 100);
}

GrossSplit split_gross(double gross, double rate) {
  const long double divisor = static_cast<long double>(rate) + 100;
  const long double vat = static_cast<long double>(gross) * rate;
  const double vat_stored = stored_amount(vat / divisor);
  // Subtracting integers keeps the sum exact: 10.00 at 17.5 gives 175 / 117.5 = 1.489..., stored
  // as 1.49, and 1000 - 149 = 851 units is a net of 8.51.
  std::int64_t gross_units = 0, vat_units = 0;
  if (!dbase::round_to_units(gross, kAmountDecimals, gross_units) ||
      !dbase::round_to_units(vat_stored, kAmountDecimals, vat_units)) {
    // Not a number at all: nothing can add up, so both go as worked out.
    const long double net = static_cast<long double>(gross) * 100;
    return {stored_amount(net / divisor), vat_stored};
  }
  // The hundredths of any amount an N 8.2 field holds are far inside 2^53, so the quotient
  // is the double the field reads back.
  return {static_cast<double>(gross_units - vat_units) / 100, vat_stored};
}

WorkedAmounts vat_on_net_amounts(double net_received, double net_paid, double rate) {
  // Starts with every amount empty; one left empty makes the caller skip that field, whereas a 0
  // would overwrite it.
  WorkedAmounts worked;
  if (net_received > 0) worked.vat_received = vat_on_net(net_received, rate);
  if (net_paid > 0) worked.vat_paid = vat_on_net(net_paid, rate);
  return worked;
}

WorkedAmounts split_gross_amounts(double gross_received, double gross_paid, double rate) {
  WorkedAmounts worked;
  if (gross_received > 0) {
    const GrossSplit split = split_gross(gross_received, rate);
    worked.net_received = split.net;
    worked.vat_received = split.vat;
  } else if (gross_paid > 0) {
    const GrossSplit split = split_gross(gross_paid, rate);
    worked.net_paid = split.net;
    worked.vat_paid = split.vat;
  }
  return worked;
}

}  // namespace entry
