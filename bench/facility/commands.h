// The facility's commands as benchmarks: each iteration runs one command on the browse screen
// of the open ledger, in one index order, and brings the headless screen up to date, so the
// painting is timed with it.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "browser/browse_state.h"

namespace facility_bench {

// The commands timed, in the order they are reported.
enum class Command { kDown, kPgDn, kPgUp, kBottom, kTop, kFindPresent, kFindAbsent, kOrdering };
struct CommandInfo {
  Command command;
  const char* name;   // in benchmark names
  const char* label;  // in the summary
};
extern const std::vector<CommandInfo> kCommands;

// The four orders of the cash book.
struct Order {
  const char* name;  // "CBA2"
  int* index;        // the ledger's handle
};
extern const std::vector<Order> kOrders;

// Puts the facility's run `s` on the browse screen of the open ledger in `order`, where
// `command` starts from, untimed.
void prepare(browser::BrowseState& s, const Order& order, Command command);
// The timed loop.
void run(benchmark::State& state, browser::BrowseState& s, const Order& order, Command command);

}  // namespace facility_bench
