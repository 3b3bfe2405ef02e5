// varnholt: the cash book on the ledger in the current directory.
#include "core/main_menu.h"

int main() { return core::run_program(); }
