// The export and the backup beside sqlite3 and tar (tool_runs.h). Each iteration starts the
// program as a process, with the output it writes removed or emptied beforehand (untimed).
#include "bench/tool_runs.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/sqlite_peer.h"
#include "ledger/ledger.h"

// Handed to posix_spawn, so the programs run with the benchmark's own environment.
extern char** environ;

namespace bench {
namespace {

namespace fs = std::filesystem;

// Ours has to finish in half the shell's time or less: 0.3 s against 1 s is 0.30 and passes, 0.6 s
// fails.
constexpr double kExportTarget = 0.5;  // the most ours / sqlite3 may be
// Above 1, so ours may take longer than tar: 2.8 s against 2 s is 1.40 and still passes.
constexpr double kBackupTarget = 1.5;  // the most ours / tar may be

// The sqlite3 shell's export of the rows varnholt-export writes: one per item in cash-book
// order, then record number (cashb's rowid is the record number); the names looked up as the
// reports look them up, the first of the number's in record order; amounts with two decimals,
// the gross from whole pennies as ours adds it. The header row is the shell's, from the
// column names.
const char* const kExportSql =
    "SELECT c.rowid AS record, c.cashref2 AS reference, c.cb_no AS cash_book, "
    "(SELECT rtrim(allnames) FROM names WHERE cashb_no = c.cb_no ORDER BY rowid LIMIT 1) AS cash_book_name, "
    "CASE WHEN length(c.date) = 8 THEN substr(c.date, 1, 4) || '-' || substr(c.date, 5, 2) || '-' || "
    "substr(c.date, 7, 2) END AS date, "
    "c.period AS period, c.details AS details, c.nl_no AS nominal, "
    "(SELECT rtrim(allnames) FROM names WHERE nominal_no = c.nl_no ORDER BY rowid LIMIT 1) AS nominal_name, "
    "c.vat_code AS vat_code, printf('%.2f', c.netrecd) AS net_received, printf('%.2f', c.vatrecd) AS vat_received, "
    "printf('%.2f', c.netpaid) AS net_paid, printf('%.2f', c.vatpaid) AS vat_paid, "
    "printf('%.2f', (round(c.netrecd * 100) + round(c.vatrecd * 100) - round(c.netpaid * 100) - "
    "round(c.vatpaid * 100)) / 100.0) AS gross, "
    "CASE WHEN c.bank_rec > 0 THEN c.bank_rec END AS cleared_period "
    "FROM cashb c ORDER BY c.cb_no, c.rowid";

// Paths of the four programs, empty until prepare_tool_runs fills them in. sqlite3 and tar stay
// empty when PATH does not hold them.
struct Programs {
  std::string exporter, setup, sqlite3, tar;
};
Programs g_programs;
std::vector<std::string> g_files;  // the ledger's files in the copy, as tar is given them

// The paths are built from the context's folder at each call, so the context must be set first.
// The outputs and the log lie beside the copy's folder rather than in it; clearing that folder
// leaves them alone, and remove_tool_files has to delete them by name.
std::string folder() { return context().dir + "/" + kToolFolder; }
std::string export_path(const char* side) { return context().dir + "/export-" + side + ".csv"; }
std::string archive_path(const char* side) { return context().dir + "/backup-" + side + ".tar.gz"; }
std::string log_path() { return context().dir + "/" + kToolFolder + ".log"; }

// The program found on PATH, or "".
std::string on_path(const char* name) {
  // Without a PATH the two usual folders are searched.
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // Walks the list from colon to colon; min() turns "not found" into the end of the text. For
  // "/usr/bin:/bin" (13 characters) the entries are 0 to 8 and 9 to 13, then start becomes 14 and
  // the loop ends.
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    // The length test passes over empty entries, which would otherwise give a candidate in the
    // root folder.
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// Runs argv[0] with standard output to `out` (emptied first) and standard error appended to
// the log; true when it exits with status 0.
bool run(const std::vector<std::string>& args, const std::string& out) {
  // The redirections are carried out in the child, so the benchmark's own output is left as it is.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_path().c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  std::vector<char*> argv;
  // argv borrows the characters of args, which must stay unchanged until the spawn has returned.
  // posix_spawn takes the list without const, hence the cast.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so args[0] has to be a path; on_path and prepare_tool_runs
  // see to that. It returns an error number rather than setting errno.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // Waiting here puts the program's whole life inside the timed part and leaves no zombie behind.
  if (::waitpid(pid, &status, 0) != pid) return false;
  // A program ended by a signal has no exit status and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The rows of a CSV file (RFC 4180) as rows, and an FNV-1a hash of their fields' values as
// sum: the sqlite3 shell quotes every field with a blank in it, ours only those that need it,
// so the two files are compared by what they hold rather than byte for byte.
Check csv_check(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Check c;
  unsigned long long hash = 1469598103934665603ULL;
  auto add = [&hash](unsigned char byte) { hash = (hash ^ byte) * 1099511628211ULL; };
  // quoted: inside a quoted field. quote_seen: the byte before was a closing quote. cr: a carriage
  // return is held back until the next byte shows whether it ends a row.
  bool quoted = false, quote_seen = false, cr = false;
  char ch;
  while (in.get(ch)) {
    // Inside quotes commas and line ends are data and go into the hash as they are.
    if (quoted) {
      // This may be the closing quote or the first of a doubled one; the next byte decides. In
      // "a""b" the second of the pair opens the field again and adds one quote, giving a"b.
      if (ch == '"') {
        quoted = false;
        quote_seen = true;
      } else {
        add(static_cast<unsigned char>(ch));
      }
      continue;
    }
    if (ch == '"') {
      if (quote_seen) add('"');  // "" inside a quoted field
      quoted = true;
      quote_seen = false;
      continue;
    }
    quote_seen = false;
    if (cr && ch == '\n') {
      add(0x1E);  // the end of a row
      ++c.rows;
      cr = false;
      continue;
    }
    // The carriage return held back was not part of a line end, so it belongs to the field and is
    // hashed before the byte after it.
    if (cr) add('\r');
    cr = ch == '\r';
    if (cr) continue;
    // A separating comma is hashed as 0x1F, so that the two fields a,b do not hash like the one
    // field "a,b".
    add(ch == ',' ? 0x1F : static_cast<unsigned char>(ch));
  }
  // A double holds whole numbers of 53 bits exactly. Dropping 11 of the 64 bits makes the sum
  // exact, and the summary can compare two of them with ==.
  c.sum = static_cast<double>(hash >> 11);
  c.set = true;
  return c;
}

using Side = bool (*)();

// Writes to standard output, which run() sends to the file; the backups below are given their
// archive's path as an argument instead.
bool export_ours() {
  return run({g_programs.exporter, folder(), "--format", "csv"}, export_path("ours"));
}
// The -cmd settings take effect before the query in the last argument runs, so its rows come out
// as CSV with a header. The peer database is opened from the copy, read-only.
bool export_sqlite() {
  return run({g_programs.sqlite3, "-batch", "-readonly", "-cmd", ".mode csv", "-cmd", ".headers on",
              folder() + "/" + kPeerFile, kExportSql},
             export_path("sqlite"));
}
bool backup_ours() { return run({g_programs.setup, "--backup", folder(), archive_path("ours")}, "/dev/null"); }
bool backup_tar() {
  // After -C the names are taken relative to the copy's folder, so the archive holds bare file
  // names. Only the files in g_files go in, not the peer database that lies beside them.
  std::vector<std::string> args = {g_programs.tar, "czf", archive_path("tar"), "-C", folder()};
  args.insert(args.end(), g_files.begin(), g_files.end());
  return run(args, "/dev/null");
}

// One comparison: how each side is started, where its output goes and the highest ratio that
// passes.
struct ToolPair {
  const char* name;
  const char* label;
  const char* peer;  // the other side's benchmark name suffix
  // Pointers to the members of g_programs rather than copies: kPairs is set up before
  // prepare_tool_runs has found the programs, and the paths are read later, when the runs are
  // registered.
  const std::string* ours_program;
  const std::string* peer_program;
  Side ours, other;
  double target;
  std::string (*output)(const char* side);
};

const ToolPair kPairs[] = {
    {kExportCsv, "CSV export (sqlite3 .mode csv)", "sqlite", &g_programs.exporter, &g_programs.sqlite3, export_ours,
     export_sqlite, kExportTarget, export_path},
    {kBackup, "backup (tar czf)", "tar", &g_programs.setup, &g_programs.tar, backup_ours, backup_tar, kBackupTarget,
     archive_path},
};

// The body of both sides' benchmarks. The library may call it several times, to warm up and to
// settle the number of iterations; each call writes its checks over those of the last.
void run_side(benchmark::State& state, const ToolPair& p, bool ours) {
  const char* side = ours ? "ours" : p.peer;
  const std::string out = p.output(side);
  for (auto _ : state) {
    state.PauseTiming();
    // Removed with the clock stopped, so that each timed run makes its file anew and an output
    // left by an earlier run is not measured in its place.
    std::remove(out.c_str());
    state.ResumeTiming();
    if (!(ours ? p.ours : p.other)()) {
      state.SkipWithError(("the program failed; its messages are in " + log_path()).c_str());
      break;
    }
  }
  const std::string name = std::string(p.name) + "/" + side;
  // Taken after the loop, outside the timing, from the last iteration's file. For these outputs
  // the summary reads rows as the size in bytes.
  context().checks[name] = file_check(out);
  // Compared as text, not as pointers. The export alone is also read field by field, and kept
  // under a name of its own beside the size.
  if (p.name == std::string(kExportCsv)) context().checks[name + "/fields"] = csv_check(out);
}

std::string duration(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
  return text;
}

}  // namespace

// Must come before register_tool_runs, which leaves out pairs whose programs are not there, and
// before any run, since the runs read the copies made here.
int prepare_tool_runs(Context& ctx) {
  std::error_code ec;
  // Two levels up from the running program: from build/bench/x this is build, and the tools are
  // looked for in build/tools.
  const fs::path build = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
  g_programs.exporter = (build / "tools" / "varnholt-export").string();
  g_programs.setup = (build / "tools" / "varnholt-setup").string();
  g_programs.sqlite3 = on_path("sqlite3");
  g_programs.tar = on_path("tar");
  // A missing program is only noted, and print_summary prints the notes; the rest of the
  // preparation goes on.
  for (const std::string* p : {&g_programs.exporter, &g_programs.setup, &g_programs.sqlite3, &g_programs.tar})
    if (p->empty() || ::access(p->c_str(), X_OK) != 0)
      ctx.notes.push_back("a program the tool benchmarks need is missing (" + (p->empty() ? "sqlite3 or tar" : *p) +
                          "): scripts/install-deps installs them");
  // Starts from an empty folder and a new log, since run() appends to the log and an earlier run
  // may have left files behind.
  fs::remove_all(folder(), ec);
  fs::create_directory(folder(), ec);
  std::remove(log_path().c_str());
  g_files.clear();
  std::vector<std::string> names(ledger::ledger_file_names(), ledger::ledger_file_names() + ledger::kLedgerFiles);
  // These two may be absent from a ledger, so they are copied only when they exist; any other name
  // that cannot be copied ends the preparation with -1.
  for (const char* maybe : {"VATRET.DBF", "AUDIT.LOG"})
    if (fs::exists(ctx.dir + "/" + maybe, ec)) names.push_back(maybe);
  for (const std::string& name : names) {
    if (copy_file_durably(ctx.dir + "/" + name, folder() + "/" + name) != 0) return -1;
    g_files.push_back(name);
  }
  // Copied through the open connection and not added to g_files, so tar does not archive it.
  if (copy_database(ctx.db, folder() + "/" + kPeerFile) != 0) return -1;
  std::printf("Tools: %s and %s beside %s and %s, on copies in %s\n", g_programs.exporter.c_str(),
              g_programs.setup.c_str(), g_programs.sqlite3.c_str(), g_programs.tar.c_str(), folder().c_str());
  std::printf("  sqlite3 export: %s\n", query_plan(ctx.db, kExportSql).c_str());
  return 0;
}

void register_tool_runs() {
  for (const ToolPair& p : kPairs) {
    // An empty path fails the test as well. Both sides are left out together, because a single
    // time would give no ratio; the summary then says "not run".
    if (::access(p.ours_program->c_str(), X_OK) != 0 || ::access(p.peer_program->c_str(), X_OK) != 0) continue;
    for (const bool ours : {true, false}) {
      const std::string name = std::string(p.name) + "/" + (ours ? "ours" : p.peer);
      // p is captured by reference, which holds because kPairs lives as long as the program; ours
      // is the loop's variable and is captured by value. Real time is used because the work is
      // done in a child process, which this process's CPU time would not show.
      benchmark::RegisterBenchmark(name.c_str(), [&p, ours](benchmark::State& s) { run_side(s, p, ours); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinWarmUpTime(0.2);
    }
  }
}

// Reads the times by the names register_tool_runs gave and the checks run_side left, so it comes
// after the runs. A pair without both times is neither passed nor missed.
int print_tool_summary(const Context& ctx, const std::map<std::string, double>& seconds) {
  std::printf("\nThe tools on %ld items, each run as a process; ratio = ours / the other program (target: at "
              "most the figure given)\n"
              "  export: varnholt-export --format csv and sqlite3 -readonly with .mode csv, .headers on, both to "
              "standard output sent to a file\n"
              "  backup: varnholt-setup --backup (synced, renamed into place) and tar czf, the same %zu files\n\n",
              ctx.records, g_files.size());
  std::printf("%-34s %11s %11s %6s %6s %10s  %s\n", "operation (beside)", "ours", "other", "ratio", "target",
              "output", "result");
  int missed = 0;
  for (const ToolPair& p : kPairs) {
    const auto ours = seconds.find(std::string(p.name) + "/ours");
    const auto peer = seconds.find(std::string(p.name) + "/" + p.peer);
    if (ours == seconds.end() || peer == seconds.end()) {
      std::printf("%-34s %11s\n", p.label, "not run");
      continue;
    }
    const double ratio = ours->second / peer->second;
    const bool pass = ratio <= p.target;
    missed += pass ? 0 : 1;
    const auto check = ctx.checks.find(std::string(p.name) + "/ours");
    char output[32] = "";
    // rows is a size in bytes here: 25,300,000 prints as "25.3 MB".
    if (check != ctx.checks.end()) std::snprintf(output, sizeof output, "%.1f MB", check->second.rows / 1e6);
    std::printf("%-34s %11s %11s %6.2f %6.2f %10s  %s\n", p.label, duration(ours->second).c_str(),
                duration(peer->second).c_str(), ratio, p.target, output, pass ? "PASS" : "FAIL");
  }
  const auto a = ctx.checks.find(std::string(kExportCsv) + "/ours/fields");
  const auto b = ctx.checks.find(std::string(kExportCsv) + "/sqlite/fields");
  if (a != ctx.checks.end() && b != ctx.checks.end()) {
    // Row count and hash must both agree. The sizes printed below may differ all the same, since
    // the two programs quote differently.
    const bool same = a->second.rows == b->second.rows && a->second.sum == b->second.sum;
    std::printf("\nThe two exports: %s (%ld and %ld rows with the header; %ld and %ld bytes, the shell quoting "
                "every field with a blank)\n",
                same ? "the same fields" : "DIFFER", a->second.rows, b->second.rows,
                ctx.checks.at(std::string(kExportCsv) + "/ours").rows,
                ctx.checks.at(std::string(kExportCsv) + "/sqlite").rows);
    // Exports that differ count as one more miss, on top of any ratio that failed.
    if (!same) ++missed;
  }
  // The archives' sizes are shown for comparison only and do not affect the result.
  const auto c = ctx.checks.find(std::string(kBackup) + "/ours");
  const auto d = ctx.checks.find(std::string(kBackup) + "/tar");
  if (c != ctx.checks.end() && d != ctx.checks.end())
    std::printf("The two archives: %ld and %ld bytes\n", c->second.rows, d->second.rows);
  return missed;
}

// Errors are ignored, so it may be called when some or all of the files were never made.
void remove_tool_files() {
  std::error_code ec;
  fs::remove_all(folder(), ec);
  for (const char* side : {"ours", "sqlite"}) std::remove(export_path(side).c_str());
  for (const char* side : {"ours", "tar"}) std::remove(archive_path(side).c_str());
  std::remove(log_path().c_str());
}

}  // namespace bench
