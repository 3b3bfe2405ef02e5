/*
 * Picks the largest part size whose sets fit under the cap, then lets one Search object list those
 * parts and look for pairs of them. list_halves has to finish before find is called, because find
 * looks up both parts in the sorted list it leaves. Listing and searching share one step counter,
 * so a stop during either ends the whole run, and sets already found are still returned.
 */
#include "tools/reconcile/difference.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace reconcile {
namespace {

struct Half {
  long long sum;
  std::int32_t size;
  std::array<std::int32_t, 3> at;  // ascending; only the first `size` count
};

// How many sets of 0 to `largest` of n amounts there are.
double halves_of(std::size_t n, int largest) {
  // Counted in double, so a long list gives a large number, not an integer overflow. Each term
  // comes from the one before: n = 4 and largest = 3 give 1 + 4 + 6 + 4 = 15. Once k passes n the
  // factor has been 0, and choose stays 0.
  double total = 1, choose = 1;
  for (int k = 1; k <= largest; ++k) {
    choose = choose * static_cast<double>(n - k + 1) / k;
    total += choose;
  }
  return total;
}

class Search {
 public:
  Search(const std::vector<long long>& amounts, const std::function<bool()>& stop) : amounts_(amounts), stop_(stop) {}

  bool tick() {
    if (stopped_) return false;
    // An empty function is never called. Once stopped_ is set it stays set, so later calls return
    // false at once.
    if (++steps_ % 4096 == 0 && stop_ && stop_()) stopped_ = true;
    return !stopped_;
  }
  bool stopped() const { return stopped_; }

  // Every set of 0 to `largest` amounts, sorted by size and sum.
  bool list_halves(int largest) {
    const int n = static_cast<int>(amounts_.size());
    halves_.push_back({0, 0, {0, 0, 0}});
    for (int a = 0; a < n && largest >= 1; ++a) {
      halves_.push_back({amounts_[a], 1, {a, 0, 0}});
      for (int b = a + 1; b < n && largest >= 2; ++b) {
        if (!tick()) return false;
        halves_.push_back({amounts_[a] + amounts_[b], 2, {a, b, 0}});
        for (int c = b + 1; c < n && largest >= 3; ++c) {
          if (!tick()) return false;
          halves_.push_back({amounts_[a] + amounts_[b] + amounts_[c], 3, {a, b, c}});
        }
      }
    }
    // find depends on this order: each size forms one block, and within a block the sums ascend
    // for its binary search.
    std::sort(halves_.begin(), halves_.end(), [](const Half& x, const Half& y) {
      if (x.size != y.size) return x.size < y.size;
      if (x.sum != y.sum) return x.sum < y.sum;
      return x.at < y.at;
    });
    return true;
  }

  // The sets of k amounts adding up to `difference`, in the order of their first parts, until
  // `sets` holds kSetsListed. False when stopped.
  bool find(int k, long long difference, std::vector<std::vector<std::size_t>>* sets) {
    const int first_size = (k + 1) / 2, second_size = k / 2;
    const auto sized = [&](int size) {
      return std::equal_range(halves_.begin(), halves_.end(), Half{0, size, {0, 0, 0}},
                              [](const Half& x, const Half& y) { return x.size < y.size; });
    };
    const auto [first_begin, first_end] = sized(first_size);
    // For k = 1 the second size is 0 and its range is the single empty set with sum 0, so an
    // amount matches only when it equals the difference itself.
    const auto [second_begin, second_end] = sized(second_size);
    for (auto first = first_begin; first != first_end; ++first) {
      const long long wanted = difference - first->sum;
      const int last = first_size == 0 ? -1 : first->at[first_size - 1];
      auto second = std::lower_bound(second_begin, second_end, wanted,
                                     [](const Half& h, long long sum) { return h.sum < sum; });
      for (; second != second_end && second->sum == wanted; ++second) {
        if (!tick()) return false;
        // Keeps an amount from being used twice and a set from being found twice. With amounts 5,
        // 3 and a difference of 8, the first part {1} finds {0} and is skipped, while {0} finds
        // {1} and is kept.
        if (second_size > 0 && second->at[0] <= last) continue;
        std::vector<std::size_t> set;
        for (int i = 0; i < first_size; ++i) set.push_back(first->at[i]);
        for (int i = 0; i < second_size; ++i) set.push_back(second->at[i]);
        sets->push_back(std::move(set));
        if (sets->size() >= static_cast<std::size_t>(kSetsListed)) return true;
      }
    }
    return true;
  }

 private:
  // Both are references to the caller's objects, which must outlive the Search.
  const std::vector<long long>& amounts_;
  const std::function<bool()>& stop_;
  std::vector<Half> halves_;
  long steps_ = 0;
  bool stopped_ = false;
};

}  // namespace

Explanation explain_difference(const std::vector<long long>& amounts, long long difference,
                               const std::function<bool()>& stop) {
  Explanation e;
  if (difference == 0) return e;
  int half = 3;
  while (half > 0 && halves_of(amounts.size(), half) > static_cast<double>(kLargestHalves)) --half;
  // 288 amounts make 3,981,553 parts and keep size three; 289 make 4,023,170 and drop to two.
  if (half < 3) e.bound_reached = true;
  Search search(amounts, stop);
  if (!search.list_halves(half)) return e.bound_reached = true, e;
  for (int k = 1; k <= std::min(kLargestSet, 2 * half); ++k) {
    if (!search.find(k, difference, &e.sets)) return e.bound_reached = true, e;
    // Leaving here, or on a stop, skips the assignment below, so a size that was cut short does
    // not count as searched.
    if (e.sets.size() >= static_cast<std::size_t>(kSetsListed)) break;
    e.largest_searched = k;
  }
  return e;
}

}  // namespace reconcile
