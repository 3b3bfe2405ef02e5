// varnholt-facility-bench SMALL-DIR LARGE-DIR [benchmark flags]
//
// Times the browse and edit facility's commands on the cash book browse screen, on a headless
// 25x80 screen whose output goes to /dev/null, in each of the four cash-book index orders,
// first on the ledger in SMALL-DIR, then on the one in LARGE-DIR (made by varnholt-setup
// --items N), and prints each command's time on both with their ratio. A missed target is
// printed, not an error: the exit status is 1 only when a ledger cannot be used or the table
// engine reports an error.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/collecting_reporter.h"
#include "bench/facility/commands.h"
#include "bench/facility/summary.h"
#include "browser/cashbook_screens.h"
#include "browser/terminal_view.h"
#include "dbase/dbase.h"
#include "dbase/standard_descriptors.h"
#include "ledger/ledger.h"
#include "platform/terminal.h"

namespace facility_bench {
namespace {

struct Ledger {
  std::string dir;
  std::string label;  // "small" or "large"
  long items = 0;
};

Ledger g_ledgers[2];
int g_open = -1;
int g_engine_errors = 0;
FILE* g_screen_out = nullptr;
FILE* g_keys_in = nullptr;
std::unique_ptr<browser::TerminalRun> g_run;  // the facility on the open ledger

void close_open_ledger() {
  if (g_open < 0) return;
  g_run.reset();
  ledger::close_ledger();
  g_open = -1;
}

// Opens ledger `which` (closing the other) and starts the facility on its browse screen.
bool use_ledger(int which) {
  if (g_open == which) return true;
  close_open_ledger();
  Ledger& l = g_ledgers[which];
  if (chdir(l.dir.c_str()) != 0) return false;
  ledger::open_ledger();
  if (ledger::CASHB1 < 0) return false;
  for (const Order& order : kOrders)
    if (*order.index < 0) return false;
  dbase::select_table(ledger::CASHB1);
  l.items = dbase::record_count();
  browser::set_record_hook(browser::do_nothing_hook);
  g_run = std::make_unique<browser::TerminalRun>(browser::cashbook_browse_screen, nullptr,
                                                 browser::StartScreen::kBrowse);
  g_open = which;
  return true;
}

void register_all() {
  for (int which = 0; which < 2; ++which) {
    for (const Order& order : kOrders) {
      for (const CommandInfo& c : kCommands) {
        const Order* o = &order;
        const Command command = c.command;
        benchmark::RegisterBenchmark(
            benchmark_name(g_ledgers[which].label, order.name, c.name).c_str(),
            [which, o, command](benchmark::State& state) {
              if (!use_ledger(which)) {
                state.SkipWithError("the ledger cannot be used");
                return;
              }
              run(state, g_run->state(), *o, command);
            })
            ->UseRealTime()
            ->MinTime(0.2);
      }
    }
  }
}

bool start_screen() {
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  g_screen_out = std::fopen("/dev/null", "w");
  g_keys_in = std::fopen("/dev/null", "r");
  return g_screen_out && g_keys_in && platform::terminal_init_on(g_screen_out, g_keys_in, "xterm-256color") == 0;
}

std::string absolute(const char* path) {
  std::error_code ec;
  return std::filesystem::absolute(path, ec).lexically_normal().string();
}

}  // namespace
}  // namespace facility_bench

int main(int argc, char** argv) {
  dbase::open_standard_descriptors();  // no file opened may take descriptor 0, 1 or 2
  using namespace facility_bench;
  benchmark::Initialize(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: varnholt-facility-bench SMALL-DIR LARGE-DIR [--benchmark_* flags]\n");
    return 2;
  }
  g_ledgers[0] = {absolute(argv[1]), "small"};
  g_ledgers[1] = {absolute(argv[2]), "large"};
  dbase::set_error_handler([](int code, const std::vector<std::string>& extra) {
    ++g_engine_errors;
    for (const std::string& line : dbase::error_lines(code, extra))
      std::fprintf(stderr, "varnholt-facility-bench: %s\n", line.c_str());
  });
  if (!start_screen()) {
    std::fprintf(stderr, "varnholt-facility-bench: cannot start the headless screen\n");
    return 1;
  }
  for (int which : {1, 0}) {  // the small one stays open for the first benchmarks
    if (!use_ledger(which)) {
      platform::terminal_shutdown();
      std::fprintf(stderr, "varnholt-facility-bench: %s holds no usable CASHB1 with its four indexes\n",
                   g_ledgers[which].dir.c_str());
      return 1;
    }
  }
  std::printf("Ledgers: small %s (%ld items), large %s (%ld items)\n\n", g_ledgers[0].dir.c_str(),
              g_ledgers[0].items, g_ledgers[1].dir.c_str(), g_ledgers[1].items);
  register_all();
  bench::CollectingReporter collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  close_open_ledger();
  platform::terminal_shutdown();
  print_summary(collector.seconds(), g_ledgers[0].label, g_ledgers[0].items, g_ledgers[1].label,
                g_ledgers[1].items);
  if (g_engine_errors > 0) std::printf("\n%d errors reported by the table engine (see above)\n", g_engine_errors);
  return g_engine_errors > 0 ? 1 : 0;
}
