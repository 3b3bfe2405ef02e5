// What every command-line tool of Varnholt does the same way, written once: the process set-up,
// the arguments (DIR first, --help, --wait), the exit statuses, opening the ledger under the
// table library's locks with the "held by another copy" message and the wait, and errors on
// standard error prefixed with the tool's name.
//
// A tool's main, in the order it runs:
//
//   int main(int argc, char** argv) {
//     tools::start_process();                        // before anything else
//     tools::Command cmd("varnholt-vat", "shows the VAT return of the ledger in DIR");
//     std::optional<tools::Range> periods;
//     tools::add_range_option(cmd.cli(), "--periods", &periods, 99, "accounting periods");
//     if (const std::optional<int> end = cmd.parse(argc, argv)) return *end;   // --help: 0, wrong: 2
//     if (const int status = tools::open_ledger(cmd, tools::LedgerAccess::kReadOnly); status != 0)
//       return status;                               // 1 missing or damaged, 3 held
//     ... the tool's work; errors through cmd.error(...)
//     return tools::close_ledger();                  // 0, or 1 when the table library failed
//   }
//
// Exit statuses: kExitDone 0 (done), kExitFailed 1 (the ledger is missing or damaged, or the
// output could not be written), kExitUsage 2 (wrong arguments), kExitHeld 3 (another copy
// holds the ledger and --wait was not given).
//
// Messages. Every line a tool writes to standard error begins with its name and ": ", from
// Command::error and from the handlers open_ledger installs: each error of the table library
// as its lines ("varnholt-vat: Error Number:    120", "varnholt-vat: Opening File",
// "varnholt-vat: CASHB1.DBF"), and the held ledger as
//   "varnholt-vat: OPTION1.DBF is held by another copy of Varnholt; nothing was written (--wait waits for it)"
// or, with --wait, "varnholt-vat: OPTION1.DBF is held by another copy of Varnholt; waiting for it"
// once, after which the tool waits quietly until the lock is free.
//
// One run: a process runs one Command; open_ledger and close_ledger go in pairs, once. The
// handlers are the process's (the table library has one of each), so nothing here is for a
// process that runs two tools at once.
#pragma once

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "reports/report.h"

namespace tools {

enum ExitStatus : int {
  kExitDone = 0,
  kExitFailed = 1,  // the ledger missing or damaged, or the output not written
  kExitUsage = 2,   // wrong arguments
  kExitHeld = 3,    // the ledger held by another copy, without --wait
};

// The first call of every tool's main, before it reads an argument or opens a file: what every
// tool does to its process. The standard descriptors 0 to 2 are opened on /dev/null when they
// are closed, so that no file the tool opens can take their numbers; a tool started with its
// standard output closed says so on standard error and ends at once with kExitFailed, having
// done nothing. SIGPIPE is ignored, so that a reader that has gone is a write error the tool
// says as such (status 1) instead of a silent death.
void start_process();

// A whole-number range FROM-TO, both ends included.
struct Range {
  int from = 0;
  int to = 0;
  bool holds(long n) const { return n >= from && n <= to; }
};
// "FROM-TO" of whole numbers 0 to max (at most three digits each), all of text; nullopt else.
std::optional<Range> parse_range(const std::string& text, int max);
// A whole number from 0 to max, all of text (at most three digits); nullopt else.
std::optional<int> parse_whole_number(const std::string& text, int max);

// One tool's command line, parsed by CLI11. The command has DIR as its first positional
// argument (the ledger's folder), --help, --version and --wait; the tool adds its own options to cli()
// before parse().
class Command {
 public:
  // name: the program's name, the prefix of its messages ("varnholt-vat"); summary: the line
  // under the usage in --help.
  Command(std::string name, std::string summary);
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  CLI::App& cli() { return app_; }
  const std::string& name() const { return name_; }

  // Parses argv. nullopt: go on with the tool. Otherwise the status to end with at once:
  // kExitDone after --help or --version (the help, or the name and version, on standard
  // output; DIR is not needed then), kExitUsage after wrong arguments
  // (what was wrong as "NAME: ..." and then "NAME: usage: ... (--help says more)", both on
  // standard error).
  std::optional<int> parse(int argc, char** argv);

  // After parse: the ledger folder and whether to wait for a held ledger.
  const std::string& dir() const { return dir_; }
  bool wait() const { return wait_; }

  // "NAME: " and the formatted text and a line end, on standard error.
  void error(const char* format, ...) const __attribute__((format(printf, 2, 3)));

 private:
  std::string name_;
  CLI::App app_;
  std::string dir_;
  bool wait_ = false;
};

// Adds --NAME FROM-TO (0 to max) to cli, filling *into when it is given. A value that is not a
// range is a wrong argument: "--NAME takes FROM-TO, 0 to MAX".
void add_range_option(CLI::App& cli, const std::string& name, std::optional<Range>* into, int max,
                      const std::string& description);

// How a tool uses the ledger. A tool that only reads opens it kReadOnly, one that writes (a
// --file, an --apply) kReadWrite. A reading tool's files are opened for reading only, under
// shared whole-file locks that other readers share and that keep the program (which holds them
// exclusively) out, so a tool never reads a ledger a running program is changing, and a ledger
// on read-only media can be read. A writing tool takes the program's exclusive locks.
enum class LedgerAccess { kReadOnly, kReadWrite };

// Installs the table library's error handler (each error's lines prefixed with the tool's
// name, counted), notice handler (what the opening found and did, each line so prefixed) and
// lock-wait handler (the held message; with cmd.wait() the wait), enters
// cmd.dir() and opens the ledger's three tables and eight indexes as the program opens them.
// kExitDone with the ledger open and the current directory the ledger's; kExitFailed when the
// folder cannot be entered ("NAME: cannot enter the folder DIR: reason") or the table library
// reported a failure; kExitHeld when another copy holds a table and the tool does not wait.
// After a failure nothing of the ledger is left open.
int open_ledger(const Command& cmd, LedgerAccess access);
// The same for a tool that reads its arguments itself: `tool` is its name, the prefix of every
// message.
int open_ledger(const std::string& tool, const std::string& dir, bool wait, LedgerAccess access);

// Closes every table (the ledger, and whatever the tool opened beside it). kExitDone, or
// kExitFailed when the table library has reported any failure since open_ledger.
int close_ledger();

// The failures the table library has reported since open_ledger.
int engine_errors();

// Standard output as a report destination: every byte written through, nobody answering a
// pause or a prompt, the header dated now. A failed write is kept (failed_errno()) and ends
// the report (reports see a failing destination).
class StandardOutput : public reports::ReportTerminal, public reports::ByteSink {
 public:
  std::tm now() override;
  reports::ByteSink* open_area(const reports::ReportArea&, bool) override { return this; }
  bool close_area() override { return failed_errno_ == 0; }
  int prompt_key() override { return '\r'; }
  int paper_pause_key() override { return '\r'; }

  bool write(const char* data, std::size_t size) override;
  int failed_errno() const { return failed_errno_; }

 private:
  int failed_errno_ = 0;
};

// Writes all of text to standard output. 0, or the errno of the failure.
int write_standard_output(const std::string& text);

}  // namespace tools
