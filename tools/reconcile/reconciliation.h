// One reconciliation: a statement matched against a cash book, its balances, the difference
// explained, and how it is written out for people (text) and for programs (JSON).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/reconcile/cash_book.h"
#include "tools/reconcile/difference.h"
#include "tools/reconcile/matching.h"
#include "tools/reconcile/statement.h"

namespace reconcile {

// An amount that may explain the difference: an outstanding item without a line, or a
// statement line without an item.
struct Explainer {
  bool is_line = false;
  std::size_t index = 0;  // into the book's outstanding items or the statement's lines
  long long pence = 0;
};

struct Reconciliation {
  int cash_book = 0;
  std::string statement_file;
  Statement statement;
  CashBook book;
  MatchResult match;  // its unmatched lines leave out those already cleared
  // Lines without an outstanding item that match an item cleared before (line, index into the
  // book's cleared items): a statement read a second time, or one overlapping the last. They
  // are neither added by the rules nor taken to explain the difference.
  std::vector<std::pair<std::size_t, std::size_t>> already_cleared;
  long long matched_pence = 0;
  std::optional<long long> closing_pence;  // --closing-balance, else the file's own
  std::vector<Explainer> explainers;
  Explanation explanation;

  long long book_pence() const { return book.cleared_pence + matched_pence; }
};

// Matches and, when the closing balance is known and differs, searches for the sets that
// explain the difference: the outstanding items without a line dated within `days` of the
// statement's first and last lines, and the lines without an item.
void reconcile(Reconciliation* r, int days, const std::function<bool()>& stop);

std::string reconciliation_text(const Reconciliation& r);
std::string date_text(long day);  // DD/MM/YYYY

}  // namespace reconcile
