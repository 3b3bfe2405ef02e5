// varnholt: the cash book on the ledger in the current directory.
#include "app/main_menu.h"
#include "dbase/standard_descriptors.h"
#include "ledger/audit_log.h"
#include "varnholt_version.h"

#include <cstdio>
#include <cstring>

// `varnholt --version` prints the name and version and ends (status 0) before anything else is
// done; every other argument is ignored, as the program takes none.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("varnholt %s\n", VARNHOLT_VERSION);
    return 0;
  }
  // Before anything is opened, so that no table can take a standard descriptor's number. A
  // closed standard input or output is then no terminal, which the program says on standard
  // error before it opens anything.
  dbase::open_standard_descriptors();
  ledger::set_audit_actor("varnholt");  // the main menu names each entry's screen
  return app::run_program();
}
