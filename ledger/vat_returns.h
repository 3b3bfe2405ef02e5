// VATRET.DBF: the filed VAT returns beside the ledger, one record each, and the periods their
// locks keep from being changed.
//
// A dBASE III table like the ledger's three, without an index, made by the first
// `varnholt-vat --file` (under the ledger's locks); a ledger without it is a ledger with no
// filed return, and nothing is locked. Its fields, in file order:
//
//   FROM_PER   N 2     first accounting period of the return
//   TO_PER     N 2     last one
//   FILED      D       the day it was filed
//   PERIODKEY  C 4     HMRC's key of the period, or blanks
//   BOX1..BOX9 N 13.2  the nine boxes as filed (boxes 6 to 9 whole pounds)
//   LOCKED     L       T while the periods are locked; F once unlocked (the record stays)
//
// Only the tool writes it, and only while it holds the ledger's whole-file locks; the program
// holds those for its whole run, so what it reads of VATRET.DBF stands until it ends.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "dbase/dbase.h"

namespace ledger {

inline constexpr const char* kVatReturnsTable = "VATRET";
inline constexpr const char* kVatReturnsFile = "VATRET.DBF";

// The fields above, in file order.
std::vector<dbase::FieldSpec> vat_return_fields();

struct FiledReturn {
  long record = 0;
  int from_per = 0, to_per = 0;
  std::string filed;       // CCYYMMDD
  std::string period_key;  // without trailing blanks
  std::array<double, 9> boxes{};
  bool locked = false;
  bool holds(long period) const { return period >= from_per && period <= to_per; }
};

// Reads every record of VATRET.DBF in the current directory that is not marked for deletion,
// in record order, through a table of its own (the selected table and the table numbers of the
// ledger do not change). 0 with *returns filled (none when there is no VATRET.DBF), or -1
// after the table library has reported why it cannot be read (or a field is missing).
[[nodiscard]] int read_filed_returns(std::vector<FiledReturn>* returns);

// Whether any of the returns is locked.
bool locked_return_for_any(const std::vector<FiledReturn>& returns);
// The first locked return whose periods hold period, or nullptr.
const FiledReturn* locked_return_for(const std::vector<FiledReturn>& returns, long period);

// "Period 3 is in the VAT return filed 07/04/27 (periods 1 to 3)".
std::string period_locked_text(long period, const FiledReturn& r);

// The guards of the program's writes of cash-book items, on the returns as read_filed_returns
// gave them. Without VATRET.DBF, or without a locked return in it, every write may be made;
// when VATRET.DBF cannot be read (the table library has reported why), every guarded write is
// refused with kVatReturnsUnreadable: what is locked cannot be known.
inline constexpr const char* kVatReturnsUnreadable = "VATRET.DBF cannot be read: nothing was written";

// Why a cash-book item may not change from `before` to `after` (record images as the table
// `cashbook` holds them, deletion flag first; before nullptr for an addition, after nullptr
// for nothing but a change of the deletion flag): the text for the user, or "" when it may.
// Refused when the PERIOD of either lies in a locked return, unless the two differ in BANK_REC
// alone (marking an item cleared changes no VAT figure).
std::string locked_change_refusal(const std::vector<FiledReturn>& returns, const dbase::Table& cashbook,
                                  const char* before, const char* after);

// For the cash book's pack: which records marked for deletion stay, as the table library's
// pack asks (a record image, deletion flag first; true keeps it). Those of a locked period stay;
// *kept counts them. Reads VATRET.DBF once, when made. Empty when nothing is locked;
// *unreadable when VATRET.DBF could not be read (then nothing may be packed).
std::function<bool(const char* record)> locked_item_keeper(const dbase::Table& cashbook, long* kept,
                                                           bool* unreadable);

}  // namespace ledger
