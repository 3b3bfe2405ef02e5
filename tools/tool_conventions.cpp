/*
 * Gives command-line tools one way to parse arguments, open and close the ledger, report failures
 * and write standard output. Failures of the table library arrive through callbacks: the handlers
 * print them under g_name and record them in g_errors and g_held, and open_ledger and close_ledger
 * turn those two into exit statuses. start_process comes first, then a Command is built and
 * parsed, then the ledger is opened and later closed. StandardOutput uses none of that shared
 * state and keeps its own first failure.
 */
#include "tools/tool_conventions.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "dbase/dbase.h"
#include "dbase/standard_descriptors.h"
#include "ledger/audit_log.h"
#include "ledger/ledger.h"
#include "platform/clock.h"
#include "varnholt_version.h"

namespace tools {
namespace {

// The process's one run (tool_conventions.h): the name its handlers write, what they saw.
std::string g_name = "varnholt";
int g_errors = 0;
bool g_held = false;

// Starts both records afresh, so it has to run before the tables are opened. The lock handler
// copies wait, since it is called after this function has returned.
void install_handlers(bool wait) {
  g_errors = 0;
  g_held = false;
  dbase::set_error_handler([](int code, const std::vector<std::string>& extra) {
    ++g_errors;
    for (const std::string& line : dbase::error_lines(code, extra))
      std::fprintf(stderr, "%s: %s\n", g_name.c_str(), line.c_str());
  });
  // What an opening says it found and did (a pack cut short finished, indexes made again).
  dbase::set_notice_handler([](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::fprintf(stderr, "%s: %s\n", g_name.c_str(), line.c_str());
  });
  dbase::set_lock_wait_handler([wait](const std::string& file, dbase::LockWait state) {
    if (state == dbase::LockWait::kEnded) return true;
    if (!wait) {
      // Every later table is held too: say so once, and give up on each.
      if (!g_held)
        std::fprintf(stderr,
                     "%s: %s is held by another copy of Varnholt; nothing was written (--wait waits for it)\n",
                     g_name.c_str(), file.c_str());
      g_held = true;
      return false;
    }
    if (state == dbase::LockWait::kStarted)
      std::fprintf(stderr, "%s: %s is held by another copy of Varnholt; waiting for it\n", g_name.c_str(),
                   file.c_str());
    // Sleeping here paces the retries; without it a long wait would spin. Only the kStarted call
    // prints, so later calls wait quietly.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return true;
  });
}

}  // namespace

void start_process() {
  // Before anything is opened: a table must never be opened on a standard descriptor.
  if (dbase::open_standard_descriptors().output) {
    // No Command exists yet to supply a name, so the message takes the one the process was started
    // under.
    std::fprintf(stderr, "%s: standard output is closed, so nothing could be written; nothing was done\n",
                 program_invocation_short_name);
    std::exit(kExitFailed);
  }
  signal(SIGPIPE, SIG_IGN);
}

// The three-character limit keeps n at 999 or less, so it cannot overflow. Signs and spaces are
// refused, while leading zeros pass: "007" gives 7. "120" builds up as 1, 12, 120 and is then
// refused if max is 99.
std::optional<int> parse_whole_number(const std::string& text, int max) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > max) return std::nullopt;
  return n;
}

// Splits at the first dash: "12-34" gives 12 and 34. "-5" fails on its empty first half, and
// "1-2-3" fails because "2-3" is not all digits. The ends are not compared with each other.
std::optional<Range> parse_range(const std::string& text, int max) {
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) return std::nullopt;
  const std::optional<int> from = parse_whole_number(text.substr(0, dash), max),
                           to = parse_whole_number(text.substr(dash + 1), max);
  if (!from || !to) return std::nullopt;
  return Range{*from, *to};
}

// name_ is declared before app_ and so is initialised first; app_ must read name_, because the
// parameter name has been moved from by then.
Command::Command(std::string name, std::string summary) : name_(std::move(name)), app_(std::move(summary), name_) {
  g_name = name_;
  app_.add_option("DIR", dir_, "the folder of the ledger")->required()->type_name("");
  app_.add_flag("--wait", wait_, "while another copy holds the ledger, wait for it instead of ending");
  app_.set_version_flag("--version", name_ + " " + VARNHOLT_VERSION, "prints the tool's name and version and ends");
  app_.footer("exit status: 0 done, 1 ledger missing or damaged or output failed, 2 wrong arguments, 3 ledger held");
}

// CLI11 signals help and version by exceptions that also derive from ParseError, so their handlers
// must stand before the general one, or --help would end as a wrong argument.
std::optional<int> Command::parse(int argc, char** argv) {
  try {
    app_.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app_.help().c_str(), stdout);
    return kExitDone;
  } catch (const CLI::CallForVersion& e) {
    std::printf("%s\n", e.what());
    return kExitDone;
  } catch (const CLI::ParseError& e) {
    error("%s", e.what());
    // The help's usage line, and where the rest is.
    const std::string help = app_.help();
    const std::size_t at = help.find("Usage: ");
    // Skips the 7 characters of "Usage: " and takes the rest of that line. If no line end follows,
    // the count is huge and substr stops at the end of the text.
    const std::string usage = at == std::string::npos ? name_ : help.substr(at + 7, help.find('\n', at) - at - 7);
    error("usage: %s (--help says more)", usage.c_str());
    return kExitUsage;
  }
  return std::nullopt;
}

void Command::error(const char* format, ...) const {
  std::va_list args;
  va_start(args, format);
  std::fprintf(stderr, "%s: ", name_.c_str());
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}

// CLI11 runs the check before the callback, so *into is set only from text that parses. The
// callback keeps the pointer, so its target must still exist when the command line is parsed.
void add_range_option(CLI::App& cli, const std::string& name, std::optional<Range>* into, int max,
                      const std::string& description) {
  const std::string wrong = "takes FROM-TO, 0 to " + std::to_string(max);
  cli.add_option_function<std::string>(
         name,
         [into, max](const std::string& text) { *into = parse_range(text, max); },
         description + " (FROM-TO, 0 to " + std::to_string(max) + ")")
      ->type_name("FROM-TO")
      ->check(CLI::Validator([max, wrong](std::string& text) { return parse_range(text, max) ? "" : wrong; },
                             ""));
}

int open_ledger(const Command& cmd, LedgerAccess access) {
  return open_ledger(cmd.name(), cmd.dir(), cmd.wait(), access);
}

// Changes the process's current directory, so relative paths used afterwards start from the
// ledger's folder. The access mode is set before the opening because the opening depends on it.
int open_ledger(const std::string& tool, const std::string& dir, bool wait, LedgerAccess access) {
  g_name = tool;
  if (chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot enter the folder %s: %s\n", tool.c_str(), dir.c_str(), std::strerror(errno));
    return kExitFailed;
  }
  install_handlers(wait);
  // A reading tool opens every file for reading only, under shared locks that other readers
  // share and that keep a writer out; a writing one takes the program's exclusive locks.
  dbase::set_read_only(access == LedgerAccess::kReadOnly);
  if (access == LedgerAccess::kReadWrite) ledger::set_audit_actor(tool);  // the trail's name for its changes
  ledger::open_ledger();
  // A held ledger takes precedence over counted errors in the status. Whatever did open is closed
  // again first.
  if (g_held || g_errors > 0) {
    ledger::close_ledger();
    return g_held ? kExitHeld : kExitFailed;
  }
  return kExitDone;
}

// The count is read after closing, so a failure reported during the close also gives kExitFailed.
int close_ledger() {
  ledger::close_ledger();
  return g_errors > 0 ? kExitFailed : kExitDone;
}

int engine_errors() { return g_errors; }

std::tm StandardOutput::now() { return platform::clock_now(); }

// Loops because write may take only part: if 4096 of 10000 bytes go out, data moves on and 5904
// remain. Once a failure is kept, later calls write nothing and return false, so no output follows
// a gap. It bypasses stdio, so text still buffered by printf would come out later.
bool StandardOutput::write(const char* data, std::size_t size) {
  while (size > 0 && failed_errno_ == 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 sets no errno, so EIO stands in; otherwise the loop could go on without
      // progress.
      failed_errno_ = n < 0 ? errno : EIO;
      break;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return failed_errno_ == 0;
}

int write_standard_output(const std::string& text) {
  StandardOutput out;
  out.write(text.data(), text.size());
  return out.failed_errno();
}

}  // namespace tools
