// The difference between the book and the statement explained: the sets of at most six
// amounts (outstanding items, statement lines without an item) that add up exactly to it.
//
// Meet in the middle: every set of at most three amounts is listed once with its sum, sorted;
// a set of k amounts is then a first part of (k + 1) / 2 of them and a second part of k / 2
// whose amounts all come later in the list, found by its sum. So each set is found exactly
// once, the sets of one amount first, then of two, and so on, each size in the order of its
// amounts' places in the list.
//
// The search is bounded: it gives up when `stop` says so (asked every few thousand steps; the
// tool stops it after 2 seconds), and it lists at most kLargestHalves parts, searching only
// sets of at most four (or two) amounts when the parts of three would be more. Either way the
// result says that the bound was reached.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace reconcile {

inline constexpr int kLargestSet = 6;
inline constexpr int kSetsListed = 5;
inline constexpr std::size_t kLargestHalves = 4'000'000;

struct Explanation {
  std::vector<std::vector<std::size_t>> sets;  // indexes into the amounts, ascending in each set
  bool bound_reached = false;
  int largest_searched = 0;  // the size of the largest sets searched through in full
};

Explanation explain_difference(const std::vector<long long>& amounts, long long difference,
                               const std::function<bool()>& stop);

}  // namespace reconcile
