/*
 * Pairs statement lines with book items greedily: it gathers each pair allowed by amount and date,
 * sorts them from best to worst, and takes each one whose line and item are both still free. Items
 * are grouped by amount first, so a line is compared only with items of its own amount. The
 * results are indexes into the two input vectors, which the caller must keep unchanged to read
 * them.
 */
#include "tools/reconcile/matching.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <tuple>
#include <unordered_map>

namespace reconcile {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for bytes above 127.
bool same_text(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

struct Candidate {
  bool by_reference;
  long apart;  // days between the dates
  long record;
  std::size_t line, item;
};

}  // namespace

bool names_reference(const StatementLine& line, const std::string& reference) {
  // Without this test, a line with no reference would count as naming an item with no reference
  // and would win over nearer dates.
  if (reference.empty()) return false;
  if (same_text(line.reference, reference)) return true;
  // Words are split at white space only, so "INV12," does not name INV12, and a reference
  // containing a blank can match only the line's own reference.
  std::istringstream words(line.description);
  for (std::string word; words >> word;)
    if (same_text(word, reference)) return true;
  return false;
}

MatchResult match_statement(const std::vector<StatementLine>& lines, const std::vector<BookItem>& items, int days) {
  // The items of each amount, by date.
  std::unordered_map<long long, std::vector<std::size_t>> by_amount;
  for (std::size_t i = 0; i < items.size(); ++i) by_amount[items[i].pence].push_back(i);
  // The date order is what lets the window below be found by binary search.
  for (auto& [pence, list] : by_amount)
    std::sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
      return std::tie(items[a].day, items[a].record) < std::tie(items[b].day, items[b].record);
    });

  std::vector<Candidate> candidates;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const auto found = by_amount.find(lines[l].pence);
    if (found == by_amount.end()) continue;
    const std::vector<std::size_t>& list = found->second;
    // With a line on day 100 and days = 3, this starts at the first item of day 97 or later, and
    // the loop ends after day 103.
    auto first = std::lower_bound(list.begin(), list.end(), lines[l].day - days,
                                  [&](std::size_t i, long day) { return items[i].day < day; });
    for (auto it = first; it != list.end() && items[*it].day <= lines[l].day + days; ++it) {
      const BookItem& item = items[*it];
      candidates.push_back({names_reference(lines[l], item.reference), std::labs(item.day - lines[l].day), item.record,
                            l, *it});
    }
  }
  std::sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
    if (a.by_reference != b.by_reference) return a.by_reference;
    if (a.apart != b.apart) return a.apart < b.apart;
    if (a.record != b.record) return a.record < b.record;
    const StatementLine &la = lines[a.line], &lb = lines[b.line];
    return std::tie(la.day, la.reference, la.description, la.line) <
           std::tie(lb.day, lb.reference, lb.description, lb.line);
  });

  MatchResult result;
  std::vector<char> line_used(lines.size(), 0), item_used(items.size(), 0);
  // A better pair taken early can block a nearer one: if a line on day 10 names an item of day 13,
  // it gets that item even when another line of the same amount is dated day 13.
  for (const Candidate& c : candidates) {
    if (line_used[c.line] || item_used[c.item]) continue;
    line_used[c.line] = item_used[c.item] = 1;
    result.pairs.emplace_back(c.line, c.item);
  }
  // The pairs were taken in order of preference, so they are put back into line order here.
  std::sort(result.pairs.begin(), result.pairs.end());
  for (std::size_t l = 0; l < lines.size(); ++l)
    if (!line_used[l]) result.unmatched_lines.push_back(l);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!item_used[i]) result.unmatched_items.push_back(i);
  return result;
}

}  // namespace reconcile
