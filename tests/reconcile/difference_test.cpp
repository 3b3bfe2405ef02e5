// The difference explained: the sets found, their order and the bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

#include "tools/reconcile/difference.h"

namespace reconcile {
namespace {

using Sets = std::vector<std::vector<std::size_t>>;

TEST(Difference, SetsAddingUpExactlySmallestFirst) {
  const struct {
    const char* name;
    std::vector<long long> amounts;
    long long difference;
    Sets sets;
  } kCases[] = {
      {"one item", {500, 12345, -700}, 12345, {{1}}},
      {"three items and no smaller set", {1000, 2000, 4000, 8000, -3}, 7000, {{0, 1, 2}}},
      {"one before three before four", {300, 100, 200, 600, 50, 250}, 600, {{3}, {0, 5, 4}, {0, 1, 2}, {1, 2, 4, 5}}},
      {"no set explains it", {100, 200, 400}, 800, {}},
      {"six at most", {1, 2, 4, 8, 16, 32, 64}, 127, {}},
      {"six are found", {1, 2, 4, 8, 16, 32, 64}, 63, {{0, 1, 2, 3, 4, 5}}},
      {"up to five listed", {10, 10, 10, 10, 10, 10, 10}, 10, {{0}, {1}, {2}, {3}, {4}}},
      {"negative amounts", {-125, 250, -4500, 9}, -4375, {{0, 1, 2}}},
  };
  for (const auto& c : kCases) {
    const Explanation e = explain_difference(c.amounts, c.difference, nullptr);
    // Within one size the sets come in the order of their parts; compare as sets of sets there.
    Sets got = e.sets;
    for (auto& s : got) std::sort(s.begin(), s.end());
    Sets want = c.sets;
    for (auto& s : want) std::sort(s.begin(), s.end());
    std::stable_sort(got.begin(), got.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    EXPECT_EQ(got.size(), want.size()) << c.name;
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
      EXPECT_EQ(got[i].size(), want[i].size()) << c.name;
      long long sum = 0;
      for (std::size_t at : got[i]) sum += c.amounts[at];
      EXPECT_EQ(sum, c.difference) << c.name;
    }
    for (std::size_t i = 1; i < e.sets.size(); ++i) EXPECT_LE(e.sets[i - 1].size(), e.sets[i].size()) << c.name;
    EXPECT_FALSE(e.bound_reached) << c.name;
  }
}

TEST(Difference, EachSetIsFoundOnce) {
  // 1..12: the sets of at most 6 adding up to 20 with distinct members, each listed once.
  std::vector<long long> amounts(12);
  std::iota(amounts.begin(), amounts.end(), 1);
  const Explanation e = explain_difference(amounts, 20, nullptr);
  ASSERT_EQ(e.sets.size(), 5u);
  std::set<std::vector<std::size_t>> seen;
  for (std::size_t i = 0; i < e.sets.size(); ++i) {
    std::vector<std::size_t> s = e.sets[i];
    std::sort(s.begin(), s.end());
    EXPECT_TRUE(std::adjacent_find(s.begin(), s.end()) == s.end());
    EXPECT_TRUE(seen.insert(s).second);
    EXPECT_EQ(s.size(), i < 2 ? 2u : 3u);  // 8+12 and 9+11, then sets of three
  }
}

TEST(Difference, TheBoundIsSaid) {
  std::vector<long long> amounts;
  for (int i = 0; i < 150; ++i) amounts.push_back(1000 + i * 7);
  // A limit that stops the search at its first question.
  int asked = 0;
  const Explanation stopped = explain_difference(amounts, 1, [&] { return ++asked >= 1; });
  EXPECT_TRUE(stopped.bound_reached);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(stopped.sets.empty());
  // Without a limit the same search ends without the bound and finds nothing (no set adds to 1).
  const Explanation full = explain_difference(amounts, 1, nullptr);
  EXPECT_FALSE(full.bound_reached);
  EXPECT_EQ(full.largest_searched, 6);
  // Too many amounts for the parts of three: smaller sets only, said as the bound.
  std::vector<long long> many(400, 5);
  many[399] = 77;
  const Explanation small = explain_difference(many, 77, nullptr);
  EXPECT_TRUE(small.bound_reached);
  ASSERT_EQ(small.sets.size(), 1u);
  EXPECT_EQ(small.sets[0], std::vector<std::size_t>{399});
  EXPECT_EQ(small.largest_searched, 4);
}

}  // namespace
}  // namespace reconcile
