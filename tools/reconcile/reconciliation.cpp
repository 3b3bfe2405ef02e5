/*
 * Fills in a Reconciliation and prints it as text. The statement lines are matched against the
 * outstanding items, the leftover lines against the cleared ones, and what still remains is
 * offered to explain_difference when the closing balance disagrees with the book. reconcile has to
 * run before reconciliation_text, which only reads the stored indexes and totals. Those indexes
 * point into the statement and book vectors, so these must not be reordered in between.
 */
#include "tools/reconcile/reconciliation.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <tuple>

namespace reconcile {

// Rearranges the ISO form by position: 2026-01-05 becomes 05/01/2026.
std::string date_text(long day) {
  const std::string iso = day_text(day);
  return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
}

// Each result is overwritten or cleared before use, so the same Reconciliation can be run again,
// for example with another value of days.
void reconcile(Reconciliation* r, int days, const std::function<bool()>& stop) {
  const std::vector<StatementLine>& lines = r->statement.lines;
  r->match = match_statement(lines, r->book.outstanding, days);
  // The lines left over, against the cleared items, by the same rules.
  std::vector<StatementLine> left;
  for (std::size_t l : r->match.unmatched_lines) left.push_back(lines[l]);
  const MatchResult again = match_statement(left, r->book.cleared, days);
  r->already_cleared.clear();
  // The second match numbers the lines by their place in `left`, so each index is translated back
  // through unmatched_lines. That vector may be replaced only after both loops have used it.
  for (const auto& [l, i] : again.pairs) r->already_cleared.emplace_back(r->match.unmatched_lines[l], i);
  std::sort(r->already_cleared.begin(), r->already_cleared.end());
  std::vector<std::size_t> unmatched;
  for (std::size_t l : again.unmatched_lines) unmatched.push_back(r->match.unmatched_lines[l]);
  r->match.unmatched_lines = unmatched;
  // This total has to be ready before book_pence() is compared with the closing balance below; the
  // report shows that figure as cleared plus matched.
  r->matched_pence = 0;
  for (const auto& [line, item] : r->match.pairs) r->matched_pence += lines[line].pence;
  r->explainers.clear();
  r->explanation = Explanation{};
  // With no closing balance, or with one that agrees, there is nothing to explain, and the
  // explainers and explanation stay empty.
  if (!r->closing_pence || *r->closing_pence == r->book_pence()) return;
  long first = 0, last = 0;
  if (!lines.empty()) {
    // Only outstanding items dated within the statement's period, widened by `days` at both ends,
    // can be explainers. Lines from day 100 to 130 with days = 5 admit items from day 95 to 135.
    // Without lines there is no period, and no item is admitted.
    const auto [lo, hi] = std::minmax_element(lines.begin(), lines.end(),
                                              [](const StatementLine& a, const StatementLine& b) { return a.day < b.day; });
    first = lo->day - days;
    last = hi->day + days;
  }
  for (std::size_t i : r->match.unmatched_items) {
    const BookItem& item = r->book.outstanding[i];
    if (!lines.empty() && item.day >= first && item.day <= last) r->explainers.push_back({false, i, item.pence});
  }
  // The lines in an order of what they say, so that the sets found do not follow the file.
  unmatched = r->match.unmatched_lines;
  // Order matters because the search stops after a fixed number of sets, so it decides which ones
  // are reported. The line number is compared last and separates only lines that are otherwise
  // alike.
  std::sort(unmatched.begin(), unmatched.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(lines[a].day, lines[a].pence, lines[a].reference, lines[a].description, lines[a].line) <
           std::tie(lines[b].day, lines[b].pence, lines[b].reference, lines[b].description, lines[b].line);
  });
  for (std::size_t l : unmatched) r->explainers.push_back({true, l, lines[l].pence});
  // Must stay parallel to explainers: the sets that come back hold positions in this vector, and
  // the report uses them to index explainers.
  std::vector<long long> amounts;
  for (const Explainer& e : r->explainers) amounts.push_back(e.pence);
  r->explanation = explain_difference(amounts, *r->closing_pence - r->book_pence(), stop);
}

namespace {

// The attribute has the compiler check the arguments against the format string, as it does for
// printf.
std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
  char text[512];
  va_list args;
  va_start(args, f);
  // Text beyond 511 characters is cut off, not overrun. The callers of line_text and item_text add
  // the newline themselves, so a long description cannot swallow it.
  std::vsnprintf(text, sizeof text, f, args);
  va_end(args);
  return text;
}

std::string line_text(const StatementLine& l) {
  return format("line %5d  %s  %10s  %-6s  %s", l.line, date_text(l.day).c_str(), pence_text(l.pence).c_str(),
                l.reference.c_str(), l.description.c_str());
}

// Day 0 is shown as having no date, padded to the ten characters of a real date so that the
// columns stay aligned.
std::string item_text(const BookItem& i) {
  return format("record %6ld  %s  %10s  %-6s  %s", i.record, i.day ? date_text(i.day).c_str() : "no date   ",
                pence_text(i.pence).c_str(), i.reference.c_str(), i.details.c_str());
}

}  // namespace

std::string reconciliation_text(const Reconciliation& r) {
  const std::vector<StatementLine>& lines = r.statement.lines;
  std::string t = format("Cash book %d against %s: %zu statement lines, %zu outstanding items\n", r.cash_book,
                         r.statement_file.c_str(), lines.size(), r.book.outstanding.size());
  t += format("\nMatched (%zu)\n", r.match.pairs.size());
  for (const auto& [line, item] : r.match.pairs)
    t += "  " + line_text(lines[line]) + "\n      = " + item_text(r.book.outstanding[item]) + "\n";
  t += format("\nStatement lines without an item (%zu)\n", r.match.unmatched_lines.size());
  for (std::size_t l : r.match.unmatched_lines) t += "  " + line_text(lines[l]) + "\n";
  if (!r.already_cleared.empty()) {
    t += format("\nStatement lines of items cleared before (%zu)\n", r.already_cleared.size());
    for (const auto& [line, item] : r.already_cleared)
      t += "  " + line_text(lines[line]) + "\n      = " + item_text(r.book.cleared[item]) + "\n";
  }
  t += format("\nOutstanding items without a line (%zu)\n", r.match.unmatched_items.size());
  for (std::size_t i : r.match.unmatched_items) t += "  " + item_text(r.book.outstanding[i]) + "\n";
  t += "\nBalances\n";
  t += format("  cleared items %s + matched %s = %s\n", pence_text(r.book.cleared_pence).c_str(),
              pence_text(r.matched_pence).c_str(), pence_text(r.book_pence()).c_str());
  if (!r.closing_pence) {
    t += "  the statement gives no closing balance (--closing-balance gives it)\n";
    return t;
  }
  // The same subtraction that reconcile passed to the search, so the sets below add up to the
  // figure printed here.
  const long long difference = *r.closing_pence - r.book_pence();
  t += format("  statement closing balance %s, difference %s\n", pence_text(*r.closing_pence).c_str(),
              pence_text(difference).c_str());
  if (difference == 0) return t;
  for (const std::vector<std::size_t>& set : r.explanation.sets) {
    t += format("\n  these items would explain %s:\n", pence_text(difference).c_str());
    for (std::size_t at : set) {
      // is_line tells which vector the index belongs to: the statement's lines or the outstanding
      // items.
      const Explainer& e = r.explainers[at];
      t += "    " + (e.is_line ? line_text(lines[e.index]) : item_text(r.book.outstanding[e.index])) + "\n";
    }
  }
  if (r.explanation.sets.empty())
    t += format("  no set of at most %d outstanding items or statement lines adds up to %s\n", kLargestSet,
                pence_text(difference).c_str());
  // This can follow listed sets too, since a search that was cut short keeps what it had found.
  if (r.explanation.bound_reached)
    t += format("  the search reached its bound: only sets of at most %d were searched through\n",
                r.explanation.largest_searched);
  return t;
}

}  // namespace reconcile
