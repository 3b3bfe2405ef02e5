/*
 * Prints the closing table of the benchmarks, ours against SQLite, and returns how many targets
 * were missed. pairs() fixes the rows and the kind of target for each. print_summary joins each
 * name with a side's suffix, looks the times up in the map of seconds and judges the ratio or the
 * time of one seek. Rows for the audit trail follow, then check_text compares what the two sides
 * recorded in the context. The benchmarks must therefore have run before it is called, under the
 * same names as are listed here.
 */
#include "bench/summary.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>

namespace bench {
namespace {

// The limit for one seek of ours, in microseconds; SQLite's time plays no part in it. The test is
// a strict "less than", so a seek of exactly 5 us fails.
constexpr double kSeekTargetMicros = 5.0;
// The audit trail may add at most this share to the time of the appends.
constexpr double kAuditedAppendMost = 1.10;

// How a pair is judged: on the ratio of the whole times, on the time of one operation of ours, or
// not at all, which leaves "-" as the target and no result to count.
enum class Target { kNone, kRatioAtMostOne, kSeekUnderTarget };

// One row of the table. The name is a key twice over: with a side's suffix it finds the time in
// the map of seconds and the rows in the context's checks.
struct Pair {
  std::string name;   // benchmark name without "/ours" or "/sqlite"
  std::string label;
  Target target;
  int per = 0;        // > 0: also show the time of one of this many operations
};

std::vector<Pair> pairs() {
  std::vector<Pair> out = {
      {kRebuild, "rebuild of the four indexes", Target::kRatioAtMostOne},
      {kSeekText, std::to_string(kSeekCount) + " seeks in CBA2 (text)", Target::kSeekUnderTarget, kSeekCount},
      {kSeekNumber, std::to_string(kSeekCount) + " seeks in CBA4 (number)", Target::kSeekUnderTarget,
       kSeekCount},
  };
  // The name is put together as register_walk_and_append does it, kWalk and then the order's name.
  // If the two drift apart, the row reads "not run".
  for (const IndexOrder& order : kOrders)
    out.push_back({std::string(kWalk) + order.name, std::string("walk in ") + order.name + " order (" +
                                                        order.column + ")",
                   Target::kRatioAtMostOne});
  out.push_back({kAppend, "append " + std::to_string(kAppendCount) + " items, flush/commit", Target::kRatioAtMostOne});
  out.push_back({kAppendDurable, std::to_string(kDurableAppendCount) + " x (append, flush) / WAL commit",
                 Target::kRatioAtMostOne});
  return out;
}

// Two decimals in microseconds below a millisecond, one in milliseconds from there on: 0.0004 s
// gives "400.00 us" and 0.25 s gives "250.0 ms".
std::string duration(double seconds) {
  char text[32];
  if (seconds < 1e-3)
    std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
  else
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
  return text;
}

// Empty when either side left no check, and print_summary then leaves the line out. The sums are
// compared exactly, so both sides must fold the same amounts in the same order. The verdict is
// only printed; it does not enter the count of targets.
std::string check_text(const Context& ctx, const std::string& name) {
  const auto ours = ctx.checks.find(name + "/ours"), peer = ctx.checks.find(name + "/sqlite");
  if (ours == ctx.checks.end() || peer == ctx.checks.end()) return "";
  const Check& a = ours->second;
  const Check& b = peer->second;
  char text[160];
  // Two sums of zero mean that there is no checksum to show, as for the appends, which record
  // their row count alone.
  if (a.rows == b.rows && a.sum == 0 && b.sum == 0)
    std::snprintf(text, sizeof text, "same %ld rows", a.rows);
  else if (a.rows == b.rows && a.sum == b.sum)
    std::snprintf(text, sizeof text, "same %ld rows, checksum %.2f", a.rows, a.sum);
  else
    std::snprintf(text, sizeof text, "DIFFER: ours %ld rows, checksum %.2f; SQLite %ld rows, checksum %.2f",
                  a.rows, a.sum, b.rows, b.sum);
  return text;
}

}  // namespace

int print_summary(const Context& ctx, const std::map<std::string, double>& seconds) {
  std::printf("\nVarnholt table engine against SQLite %s, %ld items, real time; ratio = ours / SQLite\n\n",
              sqlite3_libversion(), ctx.records);
  std::printf("%-38s %12s %12s %7s  %-20s %s\n", "operation", "ours", "SQLite", "ratio", "target", "result");
  // Only judged rows are counted, so met + missed is the number of targets tested, not the number
  // of pairs.
  int missed = 0, met = 0;
  for (const Pair& pair : pairs()) {
    const auto ours = seconds.find(pair.name + "/ours"), peer = seconds.find(pair.name + "/sqlite");
    if (ours == seconds.end() || peer == seconds.end()) {
      std::printf("%-38s %12s\n", pair.label.c_str(), "not run");
      continue;
    }
    const double ratio = ours->second / peer->second;
    std::string target = "-", result = "";
    if (pair.target == Target::kRatioAtMostOne) {
      target = "ratio <= 1.00";
      result = ratio <= 1.0 ? "PASS" : "FAIL";
    }
    std::printf("%-38s %12s %12s %7.2f  %-20s %s\n", pair.label.c_str(), duration(ours->second).c_str(),
                duration(peer->second).c_str(), ratio, target.c_str(), result.c_str());
    // The second row divides both times by the same count, so the ratio stands unchanged. With per
    // = 1000, 4 ms in all is 4 us each, which passes the limit of 5 us.
    if (pair.per > 0) {
      const double one = ours->second / pair.per, peer_one = peer->second / pair.per;
      char goal[32] = "-";
      if (pair.target == Target::kSeekUnderTarget) {
        std::snprintf(goal, sizeof goal, "ours < %.0f us", kSeekTargetMicros);
        result = one * 1e6 < kSeekTargetMicros ? "PASS" : "FAIL";
      }
      std::printf("%-38s %12s %12s %7.2f  %-20s %s\n", "  warm seek, each", duration(one).c_str(),
                  duration(peer_one).c_str(), ratio, goal, result.c_str());
    }
    // Counted after both rows, once for each pair: for the seeks the result was set by the second
    // row.
    if (result == "PASS") ++met;
    if (result == "FAIL") ++missed;
  }
  // The audit trail's cost: the same appends with the trail attached, against ours without it.
  const auto plain = seconds.find(std::string(kAppend) + "/ours"),
             audited = seconds.find(std::string(kAppend) + "/audited");
  if (plain != seconds.end() && audited != seconds.end()) {
    // With the trail over without it, both ours: 1.08 s against 1.00 s gives 1.08, which is within
    // 1.10.
    const double ratio = audited->second / plain->second;
    const bool pass = ratio <= kAuditedAppendMost;
    char target[32];
    std::snprintf(target, sizeof target, "ratio <= %.2f", kAuditedAppendMost);
    std::printf("%-38s %12s %12s %7.2f  %-20s %s\n", "  the same, with the audit trail", duration(audited->second).c_str(),
                "(ours)", ratio, target, pass ? "PASS" : "FAIL");
    // The conditional yields the counter itself, so exactly one of the two goes up.
    ++(pass ? met : missed);
  }
  // The trail alone, as a share of the appends without it: the same cost, less exposed to the
  // noise of a busy machine than the difference of two times ten times its size.
  const auto trail = seconds.find(std::string(kAppend) + "/trail");
  // For information only, with no target: 0.02 s of trail beside 0.50 s of appends prints 4.0%.
  if (plain != seconds.end() && trail != seconds.end())
    std::printf("%-38s %12s %12s %6.1f%%  %-20s\n", "  the trail alone (entries, sync)", duration(trail->second).c_str(),
                "(ours)", 100 * trail->second / plain->second, "share of ours");
  std::printf("\nTargets met: %d of %d%s\n", met, met + missed, missed ? " (see FAIL above)" : "");
  std::printf("\nCross-checks (the same rows found on both sides):\n");
  for (const Pair& pair : pairs()) {
    const std::string text = check_text(ctx, pair.name);
    if (!text.empty()) std::printf("  %-32s %s\n", pair.name.c_str(), text.c_str());
  }
  // Remarks gathered while preparing, such as a program that prepare_tool_runs did not find.
  for (const std::string& note : ctx.notes) std::printf("  %s\n", note.c_str());
  return missed;
}

}  // namespace bench
