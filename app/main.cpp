// varnholt: the cash book on the ledger in the current directory.
#include "app/main_menu.h"
#include "dbase/standard_descriptors.h"

int main() {
  // Before anything is opened, so that no table can take a standard descriptor's number. A
  // closed standard input or output is then no terminal, which the program says on standard
  // error before it opens anything.
  dbase::open_standard_descriptors();
  return app::run_program();
}
