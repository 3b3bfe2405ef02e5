// varnholt-report [--accounts FROM-TO] [--periods FROM-TO] [--page N] [--wait] DIR REPORT
//
// Writes the printer bytes of one report of the reports menu (REPORT is its key, 1 to 9 or
// T) for the ledger in DIR to standard output, through the program's own report functions:
// the options record's ranges and page length, each replaced by its flag when one is given.
// The options record is read, never written. The ledger is opened as the program opens it,
// under the same whole-file locks; while another copy holds it the tool says so and ends at
// once with status 3, or with --wait waits until it is free.
//
// Exit status: 0 the report was written; 1 the ledger could not be used (every error of the
// table library on standard error with its code and text) or standard output could not be
// written; 2 wrong arguments; 3 the ledger is held by another copy.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "reports/report.h"
#include "reports/reports_menu.h"
#include "tools/tool_conventions.h"

namespace {

// Its own arguments, read by hand: their messages are the ones scripts have always seen.
constexpr int kDone = tools::kExitDone, kFailed = tools::kExitFailed, kUsage = tools::kExitUsage;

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
               "  exit status: 0 written, 1 ledger or output failed, 2 wrong arguments, 3 ledger held\n");
}

void list_reports(std::FILE* to) {
  std::fprintf(to, "REPORT is the key of the report in the reports menu:\n");
  for (const reports::MenuReport& r : reports::menu_reports()) std::fprintf(to, "  %s\n", r.text);
}

// A whole number from 0 to max, all of text.
std::optional<int> number(const std::string& text, int max) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > max) return std::nullopt;
  return n;
}

std::optional<std::pair<int, int>> range(const std::string& text, int max) {
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) return std::nullopt;
  const std::optional<int> from = number(text.substr(0, dash), max), to = number(text.substr(dash + 1), max);
  if (!from || !to) return std::nullopt;
  return std::make_pair(*from, *to);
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
      a->page = number(argv[++i], 99);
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
  tools::start_process();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      usage(stdout);
      list_reports(stdout);
      return kDone;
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
  if (const int status = tools::open_ledger("varnholt-report", args.dir, args.wait, tools::LedgerAccess::kReadOnly);
      status != kDone)
    return status;
  tools::StandardOutput out;
  {
    reports::Report rep(options_for(args), &out);
    report(rep);
  }
  const int closed = tools::close_ledger();
  if (out.failed_errno() != 0) {
    std::fprintf(stderr, "varnholt-report: cannot write standard output: %s\n", std::strerror(out.failed_errno()));
    return kFailed;
  }
  return closed;
}
