// Amounts as the reports add them up: whole hundredths of the currency unit in 64 bits.
//
// The cash book's amount fields hold two decimals, so each stored amount is a whole number of
// hundredths and every sum of them is exact: the figure a report prints for a sum is the sum
// of the figures it printed for the items. An amount read as the engine reads it (a double)
// and rounded by the engine's rule (dbase::round_to_units) to two places gives the same
// hundredths; CashbookRecord::hundredths reads them straight from the record's bytes.
//
// A sum stops at the end of the 64-bit range instead of wrapping. No column of a report is
// wide enough for such a figure: it prints as asterisks.
#pragma once

#include <cstdint>
#include <limits>

namespace reports {

using Hundredths = std::int64_t;

constexpr Hundredths kMostHundredths = std::numeric_limits<Hundredths>::max();
constexpr Hundredths kLeastHundredths = std::numeric_limits<Hundredths>::min();

inline Hundredths plus(Hundredths a, Hundredths b) {
  Hundredths sum;
  if (__builtin_add_overflow(a, b, &sum)) return a < 0 ? kLeastHundredths : kMostHundredths;
  return sum;
}

inline Hundredths minus(Hundredths a, Hundredths b) {
  Hundredths difference;
  if (__builtin_sub_overflow(a, b, &difference)) return b < 0 ? kMostHundredths : kLeastHundredths;
  return difference;
}

// Net and VAT received and paid.
struct Amounts {
  Hundredths net_received = 0, vat_received = 0, net_paid = 0, vat_paid = 0;
  Hundredths received() const { return plus(net_received, vat_received); }
  Hundredths paid() const { return plus(net_paid, vat_paid); }
  void add(const Amounts& item) {
    net_received = plus(net_received, item.net_received);
    vat_received = plus(vat_received, item.vat_received);
    net_paid = plus(net_paid, item.net_paid);
    vat_paid = plus(vat_paid, item.vat_paid);
  }
  void clear() { *this = Amounts{}; }
};

}  // namespace reports
