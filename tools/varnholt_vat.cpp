// varnholt-vat DIR --periods FROM-TO [--json [--exceptions]] [--period-key KEY] [--print]
// varnholt-vat DIR --periods FROM-TO --file [--period-key KEY] [--accept-exceptions] [--json]
// varnholt-vat DIR --list [--json] | --unlock FROM-TO
//
// The quarter's VAT return of the ledger in DIR (vat_return.h): the nine boxes and the items
// to look at before filing, as a page in the reports' style on standard output (or through
// VARNHOLT_PRINTER with --print), or as the JSON body of HMRC's VAT API (--json). Nothing is
// sent anywhere. --file records the return in VATRET.DBF beside the ledger and locks its
// periods against changes in the program (vat_filing.h); --list shows the filed returns and
// --unlock lifts a lock. Only --file and --unlock write, and only to VATRET.DBF.
//
// Exit status (tool_conventions.h): 0 done; 1 the ledger missing or damaged, or the output
// not written; 2 wrong arguments, and a --file or --unlock that cannot be done as asked (the
// periods overlap a locked return, exceptions of the first two kinds stand, nothing to
// unlock); 3 the ledger held by another copy.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/printer.h"
#include "reports/printer_terminal.h"
#include "tools/tool_conventions.h"
#include "tools/vat_filing.h"
#include "tools/vat_return.h"
#include "tools/vat_return_page.h"

namespace {

using namespace tools;

struct Arguments {
  std::optional<Range> periods, unlock;
  std::string period_key;
  bool json = false, exceptions = false, print = false, file = false, accept = false, list = false;
};

void add_options(Command& cmd, Arguments* a) {
  CLI::App& cli = cmd.cli();
  add_range_option(cli, "--periods", &a->periods, 99, "the accounting periods of the return");
  cli.add_flag("--json", a->json, "the return as the JSON body of HMRC's VAT API, on standard output");
  cli.add_flag("--exceptions", a->exceptions, "with --json: the exceptions beside the body");
  cli.add_option("--period-key", a->period_key, "HMRC's key of the period (4 letters, digits or #)")
      ->type_name("KEY");
  cli.add_flag("--print", a->print, "the page to the printer (VARNHOLT_PRINTER) instead of standard output");
  cli.add_flag("--file", a->file, "records the return in VATRET.DBF and locks its periods");
  cli.add_flag("--accept-exceptions", a->accept, "with --file: files although exceptions of the first two kinds stand");
  cli.add_flag("--list", a->list, "shows every filed return");
  add_range_option(cli, "--unlock", &a->unlock, 99, "lifts the lock of the filed return of those periods");
}

bool valid_period_key(const std::string& key) {
  if (key.empty() || key.size() > 4) return false;
  for (char c : key)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#')) return false;
  return true;
}

// The combinations the flags make sense in; false after saying why.
bool check_combination(const Command& cmd, const Arguments& a) {
  const int modes = (a.list ? 1 : 0) + (a.unlock ? 1 : 0) + (a.file ? 1 : 0);
  if (modes > 1) return cmd.error("give one of --file, --list and --unlock"), false;
  if ((a.list || a.unlock) && a.periods) return cmd.error("--periods goes with showing or filing a return"), false;
  if (!a.list && !a.unlock && !a.periods) return cmd.error("give --periods FROM-TO (or --list, --unlock)"), false;
  if (a.periods && a.periods->from > a.periods->to)
    return cmd.error("--periods %d-%d: the first period is after the last", a.periods->from, a.periods->to), false;
  if (a.unlock && a.unlock->from > a.unlock->to)
    return cmd.error("--unlock %d-%d: the first period is after the last", a.unlock->from, a.unlock->to), false;
  if (!a.period_key.empty() && !valid_period_key(a.period_key))
    return cmd.error("--period-key takes 1 to 4 letters, digits or #"), false;
  if (a.json && a.print) return cmd.error("--json and --print go to different places: give one"), false;
  if (a.exceptions && !a.json) return cmd.error("--exceptions goes with --json (the page always lists them)"), false;
  if (a.accept && !a.file) return cmd.error("--accept-exceptions goes with --file"), false;
  if (a.unlock && (a.json || a.print)) return cmd.error("--unlock writes no return"), false;
  if (a.list && a.print) return cmd.error("--list goes to standard output"), false;
  return true;
}

// The page on standard output (the plain stream) or the printer. 0, or the status to end with.
int show_page(const Command& cmd, const vat::VatReturn& r, const Arguments& a, const std::string& status) {
  reports::ReportOptions o = reports::read_report_options();
  if (a.print) {
    const std::string destination = platform::PrinterStream::configured_destination();
    reports::PrinterTerminal printer(destination, platform::clock_now());
    o.reptype = reports::kReportPrinter;
    {
      reports::Report rep(o, &printer);
      vat::write_return_page(rep, r, a.period_key, status);
    }
    if (printer.printer().failed() || !printer.printer().reason().empty()) {
      cmd.error("cannot print to %s: %s", destination.c_str(), printer.printer().reason().c_str());
      return kExitFailed;
    }
    return kExitDone;
  }
  StandardOutput out;
  o.reptype = 2;  // the plain stream: no prompts, no page breaks
  {
    reports::Report rep(o, &out);
    vat::write_return_page(rep, r, a.period_key, status);
  }
  if (out.failed_errno() != 0) {
    cmd.error("cannot write standard output: %s", std::strerror(out.failed_errno()));
    return kExitFailed;
  }
  return kExitDone;
}

int show_json(const Command& cmd, const vat::VatReturn& r, const Arguments& a, bool finalised) {
  nlohmann::ordered_json j = vat::return_body(r, a.period_key, finalised);
  if (a.exceptions) j["exceptions"] = vat::exceptions_json(r);
  const std::string text = j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  if (const int e = write_standard_output(text); e != 0) {
    cmd.error("cannot write standard output: %s", std::strerror(e));
    return kExitFailed;
  }
  return kExitDone;
}

int show_return(const Command& cmd, const vat::VatReturn& r, const Arguments& a, bool finalised,
                const std::string& status) {
  return a.json ? show_json(cmd, r, a, finalised) : show_page(cmd, r, a, status);
}

// The work of the run on the open ledger; the status to end with.
int run(const Command& cmd, const Arguments& a) {
  if (a.list) return vat::list_returns(cmd, a.json);
  if (a.unlock) return vat::unlock_return(cmd, *a.unlock);
  const int errors = engine_errors();
  const vat::VatReturn r = vat::work_out_return(*a.periods, platform::clock_date_text());
  // A walk that failed part way has boxes short of the ledger's: shown, it ends with 1 (the
  // failure said); it is never filed and locked.
  if (a.file && engine_errors() != errors) {
    cmd.error("the cash book could not be read whole; nothing was filed");
    return kExitFailed;
  }
  if (!a.file) return show_return(cmd, r, a, false, "Not filed: shown only (--file records it and locks the periods)");
  if (r.blocking() > 0 && !a.accept) {
    cmd.error("%zu exceptions of the first two kinds stand (VAT on code 0, VAT not at its rate); nothing was filed "
              "(--accept-exceptions files all the same)",
              r.blocking());
    return kExitUsage;
  }
  std::string filed_date;
  if (const int status = vat::file_return(cmd, r, a.period_key, &filed_date); status != kExitDone) return status;
  const std::string status = "Filed " + platform::date_ddmmyy(filed_date) + " in VATRET.DBF: periods " +
                             std::to_string(r.periods.from) + " to " + std::to_string(r.periods.to) + " locked";
  return show_return(cmd, r, a, true, status);
}

}  // namespace

int main(int argc, char** argv) {
  start_process();
  Command cmd("varnholt-vat",
              "The quarter's VAT return of the ledger in DIR: the nine boxes and the exceptions to check, shown or\n"
              "filed; filed periods are locked against changes in the program. Nothing is sent anywhere.\n"
              "  varnholt-vat DIR --periods FROM-TO [--json [--exceptions]] [--period-key KEY] [--print]\n"
              "  varnholt-vat DIR --periods FROM-TO --file [--period-key KEY] [--accept-exceptions]\n"
              "  varnholt-vat DIR --list | --unlock FROM-TO");
  Arguments a;
  add_options(cmd, &a);
  if (const std::optional<int> end = cmd.parse(argc, argv)) return *end;
  if (!check_combination(cmd, a)) return kExitUsage;
  const LedgerAccess access = a.file || a.unlock ? LedgerAccess::kReadWrite : LedgerAccess::kReadOnly;
  if (const int status = open_ledger(cmd, access); status != kExitDone) return status;
  const int status = run(cmd, a);
  const int closed = close_ledger();
  return status != kExitDone ? status : closed;
}
