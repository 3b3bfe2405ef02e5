// The quarter's VAT return worked out from the cash book: the nine boxes of the UK return and
// the items to look at before filing it.
//
// The items are those of CASHB1 whose PERIOD lies in the periods, walked in the order of CBA5
// as the VAT summary (report 7) walks them, less the items marked for deletion (which the
// summary still counts: they are listed as exceptions instead). Every amount is summed as a
// double in that order, as the summary sums its grand totals, and rounded only when it is
// shown (rounded_pence, whole_pounds), so that on a ledger with nothing marked for deletion
// boxes 1, 4 and 5 are the summary's grand VAT received, VAT paid and |net VAT| to the penny.
//
//   box 1  VAT due on sales: the sum of VATRECD
//   box 2  VAT due on acquisitions: 0
//   box 3  box 1 + box 2
//   box 4  VAT reclaimed on purchases: the sum of VATPAID
//   box 5  |box 3 - box 4|; to pay when box 3 is the larger, to reclaim when box 4 is
//   box 6  sales excluding VAT: the sum of NETRECD of every item whose VAT code is not 0
//   box 7  purchases excluding VAT: the sum of NETPAID of every code but 0
//   box 8, box 9  0
// Boxes 6 to 9 are whole pounds when shown: the sum rounded to the penny, then the pence
// dropped towards zero (-12.99 shows as -12), as the return asks for whole pounds.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "tools/tool_conventions.h"

namespace tools::vat {

enum class ExceptionKind : int {
  kVatOutsideScope,   // VAT on an item of code 0
  kVatNotAtRate,      // VAT more than 0.01 from net x the rate of its code
  kReceivedAndPaid,   // amounts both received and paid
  kBadDate,           // blank, not a day, or later than today
  kPossibleDuplicate, // the same reference, date, cash book and amounts as an earlier item
  kNoVatAtRate,       // a positive net, its code's rate not 0, its VAT 0
  kMarkedForDeletion, // marked for deletion: left out of the boxes
};
inline constexpr int kExceptionKinds = 7;

// What the text page calls a kind ("VAT on an item of code 0 (outside the scope)") and the
// JSON key of its count and items ("vatOutsideScope").
const char* kind_label(ExceptionKind kind);
const char* kind_key(ExceptionKind kind);
// Kinds that stop --file unless the user accepts them: the first two.
bool blocks_filing(ExceptionKind kind);

// One cash-book item as an exception shows it.
struct Item {
  long record = 0;
  std::string reference;  // CASHREF2 as stored (6 characters)
  std::string date;       // DATE as stored (CCYYMMDD, or blanks)
  long cash_book = 0;
  long vat_code = 0;
  double net_received = 0, vat_received = 0, net_paid = 0, vat_paid = 0;
};

struct ReturnException {
  ExceptionKind kind;
  Item item;
  std::string why;  // "VAT 1.80 is not 1.75, 17.50% of 10.00 (code 5)"
};

struct VatReturn {
  Range periods;
  // box n at boxes[n - 1], as summed (unrounded).
  std::array<double, 9> boxes{};
  // By kind, each list in record-number order.
  std::array<std::vector<ReturnException>, kExceptionKinds> exceptions;
  long items = 0;  // the items counted in the boxes

  const std::vector<ReturnException>& of(ExceptionKind kind) const {
    return exceptions[static_cast<std::size_t>(kind)];
  }
  // Exceptions of the kinds that stop --file.
  std::size_t blocking() const;
};

// Works the return out from the ledger open in the current directory (ledger::open_ledger):
// the rates of the options record (seek 1 in OPT1), the cash book in CBA5 order. today is the
// date that a later date is compared with, CCYYMMDD. Leaves CASHB1 selected, ordered by CBA5.
VatReturn work_out_return(const Range& periods, const std::string& today);

// An amount as it is shown: rounded to the penny as amounts are (dbase::round_half_even).
double rounded_pence(double value);
// Boxes 6 to 9 as shown: rounded to the penny, then the pence dropped towards zero.
double whole_pounds(double value);

// What box 5 says of the difference: "to pay", "to reclaim", or "nothing to pay or reclaim"
// when boxes 3 and 4 are the same to the penny.
const char* box5_direction(const VatReturn& r);

}  // namespace tools::vat
