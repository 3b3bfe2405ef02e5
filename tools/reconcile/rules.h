// Rules for the statement lines that have no item: RULES.csv maps a description pattern to the
// nominal account and VAT code of the item such a line is.
//
// RULES.csv has a header row with the columns pattern, nominal and vat_code (found by those
// names without regard to case, blanks or underscores) and optionally details. A line is
// covered by the first rule, in the file's order, whose pattern occurs in its description
// without regard to case.
//
// The item a covered line becomes: CASHREF2 the line's reference (its first 6 characters),
// CB_NO the cash book, DATE the line's date, PERIOD and BANK_REC the period given, DETAILS the
// rule's details or else the line's description (its first 15), VAT_CODE and NL_NO the rule's;
// the amount is a gross amount received (money in) or paid (money out), split into its net and
// its VAT by entry::split_gross_amounts at the rate of the code in the options record, as the
// gross entry form splits what is typed into it.
#pragma once

#include <string>
#include <vector>

#include "tools/reconcile/statement.h"

namespace reconcile {

struct Rule {
  int line = 0;
  std::string pattern;
  int nominal = 0;
  int vat_code = 0;
  std::string details;
};

bool read_rules(const std::string& text, std::vector<Rule>* rules, ReadFailure* failure);

// The first rule covering the line, or nullptr.
const Rule* rule_for(const std::vector<Rule>& rules, const StatementLine& line);

struct NewItem {
  std::size_t line = 0;  // index into the statement's lines
  const Rule* rule = nullptr;
  std::string reference, details;
  double net_received = 0, vat_received = 0, net_paid = 0, vat_paid = 0;
};

// The items the lines without an item (indexes into lines) would become, by the rules, at
// the VAT rates loaded last (entry::load_vat_rates).
std::vector<NewItem> new_items(const std::vector<StatementLine>& lines, const std::vector<std::size_t>& unmatched,
                               const std::vector<Rule>& rules);

// The CASHB1 record images of the items, built in CASHB1's buffer (open); the buffer is left
// blank with no record current. Empty when a field could not be written (reported).
std::vector<std::string> item_records(const std::vector<NewItem>& items, const std::vector<StatementLine>& lines,
                                      int cash_book, int period);

}  // namespace reconcile
