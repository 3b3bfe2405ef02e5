// varnholt: the cash book on the ledger in the current directory.
#include "app/main_menu.h"

int main() { return app::run_program(); }
