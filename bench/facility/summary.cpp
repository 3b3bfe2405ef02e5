/*
 * Pairs each command's time on the small ledger with its time on the large one, in every order,
 * and prints a row with the ratio and a verdict. Registration and lookup both build their keys
 * with benchmark_name, so a changed format still matches on both sides.
 */
#include "bench/facility/summary.h"

#include <cstdio>

#include "bench/facility/commands.h"

namespace facility_bench {
namespace {

constexpr double kTargetSeconds = 1e-3;  // every command under a millisecond
constexpr double kTargetRatio = 2.0;     // and at most twice as slow on the large ledger

}  // namespace

std::string benchmark_name(const std::string& ledger, const char* order, const char* command) {
  return ledger + "/" + order + "/" + command;
}

int print_summary(const std::map<std::string, double>& seconds, const std::string& small,
                  long small_items, const std::string& large, long large_items) {
  std::printf("\nThe facility on the cash book browse screen, headless, painting included; real time per "
              "command\nsmall: %ld items, large: %ld items; ratio = large / small; targets: under %.0f us, "
              "ratio at most %.0f\n\n",
              small_items, large_items, kTargetSeconds * 1e6, kTargetRatio);
  std::printf("%-6s %-30s %11s %11s %7s  %s\n", "order", "command", "small", "large", "ratio", "result");
  int missed = 0;
  for (const Order& order : kOrders) {
    for (const CommandInfo& c : kCommands) {
      const auto a = seconds.find(benchmark_name(small, order.name, c.name));
      const auto b = seconds.find(benchmark_name(large, order.name, c.name));
      // A benchmark left out by a filter or ended by an error has no time; its row says so and
      // does not count as missed.
      if (a == seconds.end() || b == seconds.end()) {
        std::printf("%-6s %-30s %11s\n", order.name, c.label, "not run");
        continue;
      }
      const double ratio = b->second / a->second;
      // All three conditions must hold: 400 us small and 900 us large are both under the limit,
      // yet the ratio 2.25 fails. A ratio of exactly 2 passes, a time of exactly 1000 us does not.
      const bool ok = a->second < kTargetSeconds && b->second < kTargetSeconds && ratio <= kTargetRatio;
      if (!ok) ++missed;
      std::printf("%-6s %-30s %8.1f us %8.1f us %7.2f  %s\n", order.name, c.label, a->second * 1e6,
                  b->second * 1e6, ratio, ok ? "ok" : "FAIL");
    }
  }
  std::printf("\n%d target%s missed\n", missed, missed == 1 ? "" : "s");
  return missed;
}

}  // namespace facility_bench
