// varnholt-report [--accounts FROM-TO] [--periods FROM-TO] [--page N] [--wait] DIR REPORT
//
// Writes the printer bytes of one report of the reports menu (REPORT is its key, 1 to 9 or
// T) for the ledger in DIR to standard output, through the program's own report functions:
// the options record's ranges and page length, each replaced by its flag when one is given.
// The options record is read, never written: the ledger's files are opened for reading only,
// in the program's order, under shared whole-file locks that other readers share and that keep
// the program (which holds them exclusively) out, so that a ledger on read-only media can be
// reported. While a copy that writes holds it the tool says so and ends at once with status
// 3, or with --wait waits until it is free. What an opening that may write would mend is left
// as it stands: a pack cut short is named and the report not written (status 1); after a
// change cut short each index is used only when it agrees with its table, which is said.
//
// Exit status: 0 the report was written; 1 the ledger could not be used (every error of the
// table library on standard error with its code and text) or standard output was closed or
// could not be written; 2 wrong arguments; 3 the ledger is held by another copy; 4 the report
// was written, but over an index out of step with its table (its entries not as many as the
// records), which the report followed as it stands: a line on standard error names each such
// index. A failure (1) wins over an index out of step (4).
//
// Before the report walks an index it counts the index's entries against the records; each
// record has its entry, one marked for deletion too.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "dbase/dbase.h"
#include "dbase/standard_descriptors.h"
#include "ledger/ledger.h"
#include "platform/clock.h"
#include "reports/report.h"
#include "reports/reports_menu.h"
#include "tools/tool_conventions.h"
#include "varnholt_version.h"

namespace {

constexpr int kDone = 0, kFailed = 1, kUsage = 2, kHeld = 3, kOutOfStep = 4;

struct Arguments {
  std::optional<std::pair<int, int>> accounts, periods;
  std::optional<int> page;
  bool wait = false;
  std::string dir;
  std::string report;
};

void usage(std::FILE* to) {
  std::fprintf(to,
               "usage: varnholt-report [--accounts FROM-TO] [--periods FROM-TO] [--page N] [--wait] DIR REPORT\n"
               "  writes the printer bytes of a report of the reports menu for the ledger in DIR\n"
               "  to standard output; the options record gives what a flag does not, and is not changed\n"
               "  --accounts FROM-TO  cash-book or nominal account numbers (0 to 999) of reports 1, 3 and 5\n"
               "  --periods FROM-TO   accounting periods (0 to 99) of reports 6, 7 and 8\n"
               "  --page N            the line count at which a page breaks (0 to 99)\n"
               "  --wait              while another copy holds the ledger, wait for it instead of ending\n"
               "  --version           prints the tool's name and version and ends\n"
               "  exit status: 0 written, 1 ledger or output failed, 2 wrong arguments, 3 ledger held,\n"
               "    4 written, but over an index out of step with its table (named on standard error;\n"
               "    Reindex in varnholt's main menu, or varnholt-setup --repair, makes it again)\n");
}

void list_reports(std::FILE* to) {
  std::fprintf(to, "REPORT is the key of the report in the reports menu:\n");
  for (const reports::MenuReport& r : reports::menu_reports()) std::fprintf(to, "  %s\n", r.text);
}

std::optional<std::pair<int, int>> range(const std::string& text, int max) {
  const std::optional<tools::Range> r = tools::parse_range(text, max);
  if (!r) return std::nullopt;
  return std::make_pair(r->from, r->to);
}

// Reads the arguments; false (having said why) when they are wrong.
bool parse(int argc, char** argv, Arguments* a) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--accounts" && has_value) {
      a->accounts = range(argv[++i], 999);
      if (!a->accounts) return std::fprintf(stderr, "varnholt-report: --accounts takes FROM-TO, 0 to 999\n"), false;
    } else if (arg == "--periods" && has_value) {
      a->periods = range(argv[++i], 99);
      if (!a->periods) return std::fprintf(stderr, "varnholt-report: --periods takes FROM-TO, 0 to 99\n"), false;
    } else if (arg == "--page" && has_value) {
      a->page = tools::parse_whole_number(argv[++i], 99);
      if (!a->page) return std::fprintf(stderr, "varnholt-report: --page takes a number, 0 to 99\n"), false;
    } else if (arg == "--wait") {
      a->wait = true;
    } else if (!arg.empty() && arg[0] != '-') {
      positional.push_back(arg);
    } else {
      return std::fprintf(stderr, "varnholt-report: unknown or incomplete option %s\n", arg.c_str()), false;
    }
  }
  if (positional.size() != 2) return std::fprintf(stderr, "varnholt-report: give DIR and REPORT\n"), false;
  a->dir = positional[0];
  a->report = positional[1];
  return true;
}

// The report of the menu whose key is `key` (a letter in either case), or nullptr.
reports::ReportFunction find_report(const std::string& key) {
  if (key.size() != 1) return nullptr;
  for (const reports::MenuReport& r : reports::menu_reports())
    if (r.key == key[0] || (r.key >= 'A' && r.key <= 'Z' && r.key == key[0] - 'a' + 'A')) return r.report;
  return nullptr;
}

// The report's printer bytes to standard output; nobody answers a pause, so none stops it.
using tools::StandardOutput;

int g_errors = 0;
bool g_held = false;

void install_handlers(bool wait) {
  dbase::set_error_handler([](int code, const std::vector<std::string>& extra) {
    ++g_errors;
    for (const std::string& line : dbase::error_lines(code, extra))
      std::fprintf(stderr, "varnholt-report: %s\n", line.c_str());
  });
  dbase::set_notice_handler([](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::fprintf(stderr, "varnholt-report: %s\n", line.c_str());
  });
  dbase::set_lock_wait_handler([wait](const std::string& file, dbase::LockWait state) {
    if (state == dbase::LockWait::kEnded) return true;
    if (!wait) {
      // Every later table is held too: say so once, and give up on each.
      if (!g_held)
        std::fprintf(stderr,
                     "varnholt-report: %s is held by another copy of Varnholt; nothing was written "
                     "(--wait waits for it)\n",
                     file.c_str());
      g_held = true;
      return false;
    }
    if (state == dbase::LockWait::kStarted)
      std::fprintf(stderr, "varnholt-report: %s is held by another copy of Varnholt; waiting for it\n", file.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return true;
  });
}

reports::ReportOptions options_for(const Arguments& a) {
  reports::ReportOptions o = reports::read_report_options();
  if (a.accounts) std::tie(o.from_acc, o.to_acc) = *a.accounts;
  if (a.periods) std::tie(o.from_per, o.to_per) = *a.periods;
  if (a.page) o.page = *a.page;
  o.reptype = reports::kReportPrinter;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a table must never be opened on a standard descriptor.
  if (dbase::open_standard_descriptors().output) {
    std::fprintf(stderr, "varnholt-report: standard output is closed, so no report can be written; nothing was done\n");
    return kFailed;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      usage(stdout);
      list_reports(stdout);
      if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "varnholt-report: cannot write standard output: %s\n", std::strerror(errno));
        return kFailed;
      }
      return kDone;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("varnholt-report %s\n", VARNHOLT_VERSION);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kDone : kFailed;
    }
  }
  Arguments args;
  if (!parse(argc, argv, &args)) return usage(stderr), kUsage;
  const reports::ReportFunction report = find_report(args.report);
  if (!report) {
    std::fprintf(stderr, "varnholt-report: there is no report %s in the reports menu\n", args.report.c_str());
    list_reports(stderr);
    return kUsage;
  }
  if (chdir(args.dir.c_str()) != 0) {
    std::fprintf(stderr, "varnholt-report: cannot enter the folder %s: %s\n", args.dir.c_str(), std::strerror(errno));
    return kFailed;
  }
  signal(SIGPIPE, SIG_IGN);  // a reader that has gone is a write error, said as such
  install_handlers(args.wait);

  dbase::set_read_only(true);
  ledger::open_ledger();
  if (g_held || g_errors > 0) {
    ledger::close_ledger();
    return g_held ? kHeld : kFailed;
  }
  StandardOutput out;
  std::vector<reports::IndexOutOfStep> out_of_step;
  {
    reports::Report rep(options_for(args), &out);
    report(rep);
    out_of_step = rep.out_of_step();
  }
  ledger::close_ledger();
  for (const reports::IndexOutOfStep& index : out_of_step)
    std::fprintf(stderr,
                 "varnholt-report: %s; the report follows the index as it stands, so items may be missing or shown "
                 "twice (Reindex in varnholt's main menu, or varnholt-setup --repair, makes it again)\n",
                 reports::out_of_step_text(index).c_str());
  if (out.failed_errno() != 0) {
    std::fprintf(stderr, "varnholt-report: cannot write standard output: %s\n", std::strerror(out.failed_errno()));
    return kFailed;
  }
  if (g_errors > 0) return kFailed;
  return out_of_step.empty() ? kDone : kOutOfStep;
}
