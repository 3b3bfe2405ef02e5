// varnholt-setup [--demo] [--items N] DIR
// varnholt-setup --check DIR | --repair DIR       (tools/ledger_check.h)
// varnholt-setup --backup [--no-wait] DIR ARCHIVE | --verify ARCHIVE | --restore ARCHIVE DIR
//                                                  (tools/ledger_backup.h)
// varnholt-setup --help | --version
//
// Makes a new ledger in DIR: the three empty tables and eight indexes and the options record,
// optionally with a demo year or N generated items, and says what it made. It never
// overwrites: when any of the ledger's files is already there it names it, changes nothing
// and exits with status 2. An argument it cannot take is named on one line before the usage
// (status 2). A set-up that fails part way (a full disk) removes every file it made, and the
// folder if it made that too, so that it can be run again (status 1).
//
// Every mode says what it did on standard output: started with it closed, the tool does
// nothing and ends with status 1; when what it says cannot be written, it says so on
// standard error and ends with status 1, whatever it did.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "dbase/standard_descriptors.h"
#include "ledger/ledger.h"
#include "tools/ledger_backup.h"
#include "tools/ledger_check.h"
#include "tools/setup.h"
#include "varnholt_version.h"

namespace {

constexpr long kMostItems = 10000000;

int g_errors = 0;

struct Options {
  bool demo = false;
  long items = 0;
  std::string dir;
};

void usage() {
  std::fprintf(stderr,
               "usage: varnholt-setup [--demo] [--items N] DIR\n"
               "       varnholt-setup --check DIR | --repair DIR\n"
               "       varnholt-setup --backup [--no-wait] DIR ARCHIVE.tar.gz | --verify ARCHIVE.tar.gz\n"
               "       varnholt-setup --restore ARCHIVE.tar.gz DIR\n"
               "       varnholt-setup --help | --version\n"
               "  makes a new ledger (tables, indexes and the options record) in DIR\n"
               "  --demo     adds a demo year of a small business\n"
               "  --items N  adds N generated items, 0 to 10000000 (for benchmarks and large tests)\n"
               "  --check    checks every table and index of the ledger in DIR, changing nothing\n"
               "  --repair   makes again every index of the ledger in DIR that is missing or damaged\n"
               "  --backup   writes the ledger in DIR, whole, into one archive with a manifest of its files;\n"
               "             waits while another copy holds the ledger, or with --no-wait ends with status 3\n"
               "  --verify   checks an archive's files against its manifest and the ledger in it, changing nothing\n"
               "  --restore  verifies an archive and puts its ledger into DIR, which must be empty or new\n"
               "  --version  prints the tool's name and version\n");
}

// A whole number of decimal digits from 0 to kMostItems, or -1.
long item_count(const std::string& text) {
  if (text.empty() || text.size() > 8) return -1;
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n <= kMostItems ? n : -1;
}

// Reads the arguments into *o; "" when they are good, else the problem in one line.
std::string read_arguments(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--demo") {
      o->demo = true;
    } else if (arg == "--items") {
      if (i + 1 >= argc) return "--items needs a number of items";
      const std::string value = argv[++i];
      if ((o->items = item_count(value)) < 0)
        return "--items takes a whole number from 0 to " + std::to_string(kMostItems) + ", not \"" + value + "\"";
    } else if (!arg.empty() && arg[0] == '-') {
      return "unknown option " + arg;
    } else if (arg.empty()) {
      return "the folder name is empty";
    } else if (!o->dir.empty()) {
      return "one folder only, not both " + o->dir + " and " + arg;
    } else {
      o->dir = arg;
    }
  }
  return o->dir.empty() ? "no folder given" : "";
}

// Makes dir; *made says whether it was not there before. False when it cannot be a folder.
bool make_directory(const std::string& dir, bool* made) {
  *made = mkdir(dir.c_str(), 0755) == 0;
  struct stat st;
  return (*made || errno == EEXIST) && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::set<std::string> entries_of(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) names.insert(entry.path().filename());
  return names;
}

// Takes back a set-up that failed: every file that was not in the folder before, and the
// folder itself when the set-up made it. True when nothing of it is left.
bool remove_what_was_made(const std::string& dir, const std::set<std::string>& before, bool made_dir) {
  bool clean = true;
  std::error_code ec;
  for (const std::string& name : entries_of(dir))
    if (!before.count(name) && !std::filesystem::remove(dir + "/" + name, ec)) clean = false;
  if (made_dir && !std::filesystem::remove(dir, ec)) clean = false;
  return clean;
}

// Fills the new ledger in the current directory. False after an error (reported).
bool fill_ledger(const Options& o, long* demo_items) {
  ledger::open_ledger();
  // What a new ledger is made with is its start, not a change of it: the trail begins empty.
  ledger::detach_audit_log();
  if (g_errors == 0) setup::write_options_record();
  if (g_errors == 0 && o.demo) {
    setup::add_demo_year();
    dbase::select_table(ledger::CASHB1);
    *demo_items = dbase::record_count();
  }
  if (g_errors == 0 && o.items > 0) setup::add_generated_items(o.items);
  ledger::close_ledger();  // what it cannot write is reported, and counted
  return g_errors == 0;
}

std::string what_was_made(const Options& o, long demo_items) {
  std::string text = "made a new ledger in " + o.dir + ": three tables, their eight indexes and the options record";
  if (o.demo) text += ", with a demo year of " + std::to_string(demo_items) + " items";
  if (o.items > 0) text += (o.demo ? " and " : ", with ") + std::to_string(o.items) + " generated items";
  return text;
}

// The status of a run that did its work with status `done`: 1 instead when what it wrote to
// standard output did not all reach it (said on standard error).
int with_output_written(int done) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return done;
  std::fprintf(stderr, "varnholt-setup: cannot write standard output: %s\n", std::strerror(errno));
  return 1;
}

// The backup modes; -1 when argv is none of them.
int backup_modes(int argc, char** argv) {
  const std::string mode = argc >= 2 ? argv[1] : "";
  if (mode != "--backup" && mode != "--verify" && mode != "--restore") return -1;
  std::vector<std::string> args(argv + 2, argv + argc);
  bool wait = true;
  if (mode == "--backup" && !args.empty() && args[0] == "--no-wait") {
    wait = false;
    args.erase(args.begin());
  }
  const std::size_t wanted = mode == "--verify" ? 1 : 2;
  bool empty = false;
  for (const std::string& a : args) empty = empty || a.empty();
  if (args.size() != wanted || empty) {
    std::fprintf(stderr, "varnholt-setup: %s takes %s\n", mode.c_str(),
                 mode == "--backup" ? "[--no-wait] DIR ARCHIVE" : mode == "--verify" ? "ARCHIVE" : "ARCHIVE DIR");
    return usage(), 2;
  }
  signal(SIGXFSZ, SIG_IGN);
  if (mode == "--backup") return setup::backup_ledger(args[0], args[1], wait);
  if (mode == "--verify") return setup::verify_archive(args[0]);
  return setup::restore_archive(args[0], args[1]);
}

int run(int argc, char** argv) {
  if (const int status = backup_modes(argc, argv); status >= 0) return status;
  if (argc >= 2 && (std::strcmp(argv[1], "--check") == 0 || std::strcmp(argv[1], "--repair") == 0)) {
    if (argc != 3 || argv[2][0] == '\0') {
      std::fprintf(stderr, "varnholt-setup: %s takes the folder of one ledger\n", argv[1]);
      return usage(), 2;
    }
    return std::strcmp(argv[1], "--check") == 0 ? setup::check_ledger(argv[2]) : setup::repair_ledger(argv[2]);
  }
  Options o;
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) return usage(), 0;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("varnholt-setup %s\n", VARNHOLT_VERSION);
    return 0;
  }
  if (const std::string problem = read_arguments(argc, argv, &o); !problem.empty()) {
    std::fprintf(stderr, "varnholt-setup: %s\n", problem.c_str());
    return usage(), 2;
  }
  // A file-size limit is one more full disk: the write fails, instead of ending the run.
  signal(SIGXFSZ, SIG_IGN);
  bool made_dir = false;
  if (!make_directory(o.dir, &made_dir)) {
    std::fprintf(stderr, "varnholt-setup: cannot make the folder %s: %s\n", o.dir.c_str(), std::strerror(errno));
    return 1;
  }
  const std::set<std::string> before = entries_of(o.dir);

  dbase::set_error_handler([](int code, const std::vector<std::string>& extra) {
    ++g_errors;
    for (const std::string& line : dbase::error_lines(code, extra))
      std::fprintf(stderr, "varnholt-setup: %s\n", line.c_str());
  });

  std::string existing;
  const int made = ledger::create_ledger(o.dir, &existing);
  if (made == 1) {
    std::fprintf(stderr, "varnholt-setup: %s/%s already exists; nothing was changed\n", o.dir.c_str(),
                 existing.c_str());
    return 2;
  }
  long demo_items = 0;
  char* cwd = getcwd(nullptr, 0);
  const bool filled = made == 0 && chdir(o.dir.c_str()) == 0 && fill_ledger(o, &demo_items);
  if (cwd && chdir(cwd) != 0) std::perror("varnholt-setup");
  std::free(cwd);
  if (!filled) {
    (void)dbase::close_all();
    const bool clean = remove_what_was_made(o.dir, before, made_dir);
    std::fprintf(stderr, "varnholt-setup: the ledger in %s could not be made; %s\n", o.dir.c_str(),
                 clean ? "the files made so far were removed" : "some of the files made could not be removed");
    return 1;
  }
  std::printf("varnholt-setup: %s\n", what_was_made(o, demo_items).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a table must never be opened on a standard descriptor.
  if (dbase::open_standard_descriptors().output) {
    std::fprintf(stderr,
                 "varnholt-setup: standard output is closed, so what is done could not be said; nothing was done\n");
    return 1;
  }
  return with_output_written(run(argc, argv));
}
