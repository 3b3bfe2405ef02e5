// Matching lines to items: the cases of the rules in matching.h, and the result's independence
// from the order of the lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tools/reconcile/matching.h"

namespace reconcile {
namespace {

// The day that offset 0 means in the cases below. line() and item() place dates relative to it, so
// a case shows the distance between a line and an item directly: offsets 10 and 0 are 20 and 10
// January.
const long kDay = day_number(2026, 1, 10);

// The arguments run reference then text, the reverse of the struct's order. Both are strings, so a
// swap would still compile and only the cases on references would show it.
StatementLine line(int number, long offset, long long pence, std::string reference = "", std::string text = "") {
  return StatementLine{number, kDay + offset, pence, std::move(text), std::move(reference)};
}
BookItem item(long record, long offset, long long pence, std::string reference = "") {
  return BookItem{record, kDay + offset, pence, std::move(reference), ""};
}

// The pairs as (line number, record), the unmatched as line numbers and records.
struct Outcome {
  // Sets, because the order in which pairs are returned is not part of what is checked. A pair
  // returned twice would count once here; the shuffle test below looks for that.
  std::set<std::pair<int, long>> pairs;
  std::set<int> lines;
  std::set<long> records;
  bool operator==(const Outcome&) const = default;
};

Outcome outcome(const std::vector<StatementLine>& lines, const std::vector<BookItem>& items, int days = 10) {
  const MatchResult m = match_statement(lines, items, days);
  Outcome o;
  // match_statement() answers in indexes into the two vectors. They are turned into line and
  // record numbers here: in the "equally near" case index 1 of the items becomes record 5.
  for (const auto& [l, i] : m.pairs) o.pairs.emplace(lines[l].line, items[i].record);
  for (std::size_t l : m.unmatched_lines) o.lines.insert(lines[l].line);
  for (std::size_t i : m.unmatched_items) o.records.insert(items[i].record);
  return o;
}

TEST(Matching, TheCasesOfTheRules) {
  const struct {
    const char* name;
    std::vector<StatementLine> lines;
    std::vector<BookItem> items;
    Outcome expected;
  } kCases[] = {
      {"exact matches, either sign",
       {line(1, 0, -4500), line(2, 1, 120000)},
       {item(1, 0, 120000), item(2, -2, -4500)},
       {{{1, 2}, {2, 1}}, {}, {}}},
      {"the penny counts", {line(1, 0, -4501)}, {item(1, 0, -4500)}, {{}, {1}, {1}}},
      {"the days count: 10 apart pairs, 11 do not",
       {line(1, 10, 500), line(2, -11, 700)},
       {item(1, 0, 500), item(2, 0, 700)},
       {{{1, 1}}, {2}, {2}}},
      {"same amount told apart by the reference in the line",
       {line(1, 0, -2000, "100235")},
       {item(1, 0, -2000, "100234"), item(2, 5, -2000, "100235")},
       {{{1, 2}}, {}, {1}}},
      {"the reference as a word of the description",
       {line(1, 0, -2000, "", "CHQ 100235 paid")},
       {item(1, 0, -2000, "100234"), item(2, 5, -2000, "100235")},
       {{{1, 2}}, {}, {1}}},
      {"same amount told apart by the nearer date",
       {line(1, 3, -2000)},
       {item(1, 0, -2000), item(2, 4, -2000)},
       {{{1, 2}}, {}, {1}}},
      {"equally near: the lower record number",
       {line(1, 0, -2000)},
       {item(7, -2, -2000), item(5, 2, -2000)},
       {{{1, 5}}, {}, {7}}},
      {"a line with no item, an item with no line",
       {line(1, 0, 999)},
       {item(1, 0, 111)},
       {{}, {1}, {1}}},
      {"a duplicate line takes a second item or stays unmatched",
       {line(1, 0, 300), line(2, 0, 300), line(3, 0, 300)},
       {item(1, 0, 300), item(2, 1, 300)},
       {{{1, 1}, {2, 2}}, {3}, {}}},
      {"a reference match wins even when its date is farther",
       {line(1, 0, -100, "A1"), line(2, 0, -100)},
       {item(1, 0, -100), item(2, 9, -100, "A1")},
       {{{1, 2}, {2, 1}}, {}, {}}},
  };
  for (const auto& c : kCases) EXPECT_EQ(outcome(c.lines, c.items), c.expected) << c.name;
}

// The lines as what they say, with the record each was matched to: the result with the line
// numbers taken out, which must not change when the lines are shuffled.
std::multiset<std::tuple<long, long long, std::string, std::string, long>> said(const std::vector<StatementLine>& lines,
                                                                              const std::vector<BookItem>& items) {
  const MatchResult m = match_statement(lines, items, 10);
  std::map<std::size_t, long> record_of;
  for (const auto& [l, i] : m.pairs) record_of[l] = items[i].record;
  // A multiset, since two lines may say the same and both stay unmatched; each must still count.
  std::multiset<std::tuple<long, long long, std::string, std::string, long>> s;
  for (std::size_t l = 0; l < lines.size(); ++l)
    s.emplace(lines[l].day, lines[l].pence, lines[l].reference, lines[l].description,
              record_of.count(l) ? record_of[l] : 0);
  return s;
}

TEST(Matching, TheResultDoesNotFollowTheOrderOfTheLines) {
  // Few amounts, many near dates, some references: ties everywhere.
  std::mt19937 random(18);
  // The fixed seed makes a failing round repeatable. Line and item of one pass share an amount,
  // one of 100, 200, 300 or 400 pence, while offsets of 0 to 14 put some of them beyond the ten
  // days.
  std::vector<StatementLine> lines;
  std::vector<BookItem> items;
  for (int i = 0; i < 60; ++i) {
    const long long pence = 100 * (1 + static_cast<int>(random() % 4));
    items.push_back(item(i + 1, static_cast<long>(random() % 15), pence, random() % 3 ? "" : std::to_string(i % 5)));
    lines.push_back(line(i + 1, static_cast<long>(random() % 15), pence, random() % 3 ? "" : std::to_string(i % 5),
                         random() % 2 ? "x" : "y"));
  }
  const auto first = said(lines, items);
  for (int round = 0; round < 20; ++round) {
    // Only the lines are shuffled, each round from the order the last one left. The items keep
    // their places.
    std::shuffle(lines.begin(), lines.end(), random);
    ASSERT_EQ(said(lines, items), first) << "round " << round;
  }
  // And the pairs found are each item and each line once.
  const MatchResult m = match_statement(lines, items, 10);
  std::set<std::size_t> l_seen, i_seen;
  for (const auto& [l, i] : m.pairs) {
    EXPECT_TRUE(l_seen.insert(l).second);
    EXPECT_TRUE(i_seen.insert(i).second);
    EXPECT_EQ(lines[l].pence, items[i].pence);
    EXPECT_LE(std::labs(lines[l].day - items[i].day), 10);
  }
  // With no index seen twice, these sums show that no line or item was lost between the pairs and
  // the leftovers.
  EXPECT_EQ(m.pairs.size() + m.unmatched_lines.size(), lines.size());
  EXPECT_EQ(m.pairs.size() + m.unmatched_items.size(), items.size());
}

}  // namespace
}  // namespace reconcile
