// The items varnholt-export writes, read from the open ledger: every CASHB1 record not marked
// deleted, within the periods and cash books asked for, in the order of CBA3 (the cash-book
// number) and within one cash book by record number, with the names of its cash book and
// nominal account; and the two layouts it writes them in.
//
// Amounts are whole pennies, rounded from the records' numbers by the table library's rule
// (dbase::round_to_units), so that the gross and the journal's postings add up exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tools/tool_conventions.h"

namespace exporting {

struct Item {
  long record = 0;
  std::string reference;  // trailing blanks cut, code page 437 as stored
  long cash_book = 0;
  std::string date;       // CCYYMMDD, or "" when the record has no valid date
  long period = 0;
  std::string details;
  long vat_code = 0;
  std::int64_t net_received = 0, vat_received = 0, net_paid = 0, vat_paid = 0;  // pennies
  long nominal = 0;
  long cleared = 0;       // BANK_REC: the period the bank cleared it in, 0 or less for none
  const std::string* cash_book_name = nullptr;  // code page 437, trailing blanks cut
  const std::string* nominal_name = nullptr;

  // Money into the cash book: received (net and VAT) less paid.
  std::int64_t gross() const { return net_received + vat_received - net_paid - vat_paid; }
};

struct Selection {
  std::optional<tools::Range> periods, cash_books;
};

struct Walked {
  long items = 0;    // given to the visitor
  long deleted = 0;  // marked deleted, within the selection, left out
};

// Visits the items of the ledger open in the current directory (tools::open_ledger) in the
// order above. visit returns false to stop. *walked counts what was met; false when CASHB1 or
// NAMES1 could not be read (the table library has reported why). CASHB1 is left on the last
// record read.
bool walk_items(const Selection& selection, const std::function<bool(const Item&)>& visit, Walked* walked);

// Code page 437 bytes as UTF-8, appended to out.
void append_utf8(std::string& out, const std::string& cp437);

// Pennies as the table library writes an amount: two decimals and a point, no separators,
// "-" for less than nothing and never "-0.00".
void append_amount(std::string& out, std::int64_t pennies);

// The header row and the row of one item, each ending in CR LF (RFC 4180).
void append_csv_header(std::string& out);
void append_csv_row(std::string& out, const Item& item);

// One journal transaction, and a blank line after it.
void append_journal_entry(std::string& out, const Item& item);
// The part of an account name made of a number and a name: "310 Rent and rates".
std::string account_segment(long number, const std::string* cp437_name);

}  // namespace exporting
