// varnholt-setup [--demo] [--items N] DIR
//
// Makes a new ledger in DIR: the three empty tables and eight indexes and the options record,
// optionally with a demo year or N generated items. It never overwrites: when any of the
// ledger's files is already there it names it, changes nothing and exits with status 2.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tools/setup.h"

namespace {

int g_errors = 0;

void usage() {
  std::fprintf(stderr,
               "usage: varnholt-setup [--demo] [--items N] DIR\n"
               "  makes a new ledger (tables, indexes and the options record) in DIR\n"
               "  --demo     adds a demo year of a small business\n"
               "  --items N  adds N generated items (for benchmarks and large tests)\n");
}

bool make_directory(const std::string& dir) {
  if (mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST) {
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bool demo = false;
  long items = 0;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--demo") {
      demo = true;
    } else if (arg == "--items" && i + 1 < argc) {
      char* end = nullptr;
      items = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || items < 0) return usage(), 2;
    } else if (arg == "-h" || arg == "--help") {
      return usage(), 0;
    } else if (!arg.empty() && arg[0] != '-' && dir.empty()) {
      dir = arg;
    } else {
      return usage(), 2;
    }
  }
  if (dir.empty()) return usage(), 2;
  if (!make_directory(dir)) {
    std::fprintf(stderr, "varnholt-setup: cannot make the folder %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }

  dbase::set_error_handler([](int code, const std::vector<std::string>& extra) {
    ++g_errors;
    for (const std::string& line : dbase::error_lines(code, extra))
      std::fprintf(stderr, "varnholt-setup: %s\n", line.c_str());
  });

  std::string existing;
  const int made = ledger::create_ledger(dir, &existing);
  if (made == 1) {
    std::fprintf(stderr, "varnholt-setup: %s/%s already exists; nothing was changed\n", dir.c_str(),
                 existing.c_str());
    return 2;
  }
  if (made != 0 || chdir(dir.c_str()) != 0) return 1;

  ledger::open_ledger();
  if (g_errors == 0) setup::write_options_record();
  if (g_errors == 0 && demo) setup::add_demo_year();
  if (g_errors == 0 && items > 0) setup::add_generated_items(items);
  ledger::close_ledger();
  return g_errors == 0 ? 0 : 1;
}
