// varnholt-reconcile-bench: the speed of varnholt-reconcile's matching and difference search.
//
//   match       a statement of 5,000 lines against a cash book of 100,000 outstanding items
//               (4,000 of the lines an item's, a few days off), target under 0.5 s
//   difference  the search over 200 amounts for a difference no set explains (so nothing
//               ends it early), with the tool's own bound of 2 seconds: target that it keeps
//               to its bound (ends by 2.5 s)
//
// Each is run three times; the median is printed beside its target as "ok" or "FAIL". The
// exit status is the number of targets missed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tools/reconcile/difference.h"
#include "tools/reconcile/matching.h"

namespace {

using Clock = std::chrono::steady_clock;
using reconcile::BookItem;
using reconcile::StatementLine;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median_of_three(const std::function<double()>& run) {
  std::vector<double> times = {run(), run(), run()};
  std::sort(times.begin(), times.end());
  return times[1];
}

int report(const char* name, double seconds, double target, const std::string& detail) {
  const bool ok = seconds < target;
  std::printf("%-11s %8.3f s  (target under %.1f s)  %-4s  %s\n", name, seconds, target, ok ? "ok" : "FAIL",
              detail.c_str());
  return ok ? 0 : 1;
}

}  // namespace

int main() {
  std::mt19937 random(2026);
  const long first_day = reconcile::day_number(2026, 1, 1);
  std::vector<BookItem> items;
  for (long i = 0; i < 100000; ++i) {
    const long long pence = static_cast<long long>(random() % 500000 + 1) * (random() % 3 ? -1 : 1);
    items.push_back({i + 1, first_day + static_cast<long>(random() % 365), pence, std::to_string(100000 + i % 900000), ""});
  }
  std::vector<StatementLine> lines;
  for (int i = 0; i < 5000; ++i) {
    if (i < 4000) {
      const BookItem& item = items[random() % items.size()];
      lines.push_back({i + 2, item.day + static_cast<long>(random() % 7) - 3, item.pence, "Payment",
                       random() % 2 ? item.reference : ""});
    } else {
      lines.push_back({i + 2, first_day + static_cast<long>(random() % 365),
                       static_cast<long long>(random() % 500000 + 1), "Other", ""});
    }
  }
  std::size_t pairs = 0;
  const double match = median_of_three([&] {
    const Clock::time_point start = Clock::now();
    pairs = reconcile::match_statement(lines, items, 10).pairs.size();
    return seconds_since(start);
  });
  int missed = report("match", match, 0.5, std::to_string(lines.size()) + " lines, " + std::to_string(items.size()) +
                                               " items, " + std::to_string(pairs) + " pairs");

  std::vector<long long> amounts;
  for (int i = 0; i < 200; ++i) amounts.push_back(2 * static_cast<long long>(random() % 200000 + 1));
  bool bound = false;
  const double search = median_of_three([&] {
    const Clock::time_point start = Clock::now();
    const auto deadline = start + std::chrono::seconds(2);
    // An odd difference of even amounts: no set explains it, so the whole search runs.
    bound = reconcile::explain_difference(amounts, 12345, [deadline] { return Clock::now() > deadline; })
                .bound_reached;
    return seconds_since(start);
  });
  missed += report("difference", search, 2.5,
                   std::string("200 amounts, ") + (bound ? "stopped at its bound" : "searched through"));
  return missed;
}
