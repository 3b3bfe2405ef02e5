// Matching a statement's lines against a cash book's outstanding items.
//
// A line and an item can pair when the line's signed amount equals the item's
// NETRECD + VATRECD - NETPAID - VATPAID in pence and their dates are at most `days` apart.
// Among the pairs that can be made, the pairs are taken in this order, each line and each item
// at most once:
//   1. a pair whose line names the item's CASHREF2 (its reference, or a word of its
//      description, equal to it without regard to case) before one that does not;
//   2. the nearer dates first;
//   3. the lower record number first;
//   4. the line with the earlier date, then the smaller reference and description;
//   5. the earlier line of the file, which only tells apart lines alike in all of the above.
// Since every rule but the last looks at what a line says, not where it stands, the pairs
// made do not depend on the order of the file's lines; lines alike in everything are
// interchangeable, and only which of them is reported as the matched one follows the file.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tools/reconcile/statement.h"

namespace reconcile {

struct BookItem {
  long record = 0;          // record number in CASHB1
  long day = 0;             // days since 1 January 1970
  long long pence = 0;      // NETRECD + VATRECD - NETPAID - VATPAID
  std::string reference;    // CASHREF2, blanks trimmed
  std::string details;
};

struct MatchResult {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;  // (line, item) indexes, by line index
  std::vector<std::size_t> unmatched_lines;                // ascending
  std::vector<std::size_t> unmatched_items;                // ascending
};

// Whether the line names the item's reference (rule 1 above).
bool names_reference(const StatementLine& line, const std::string& reference);

MatchResult match_statement(const std::vector<StatementLine>& lines, const std::vector<BookItem>& items, int days);

}  // namespace reconcile
