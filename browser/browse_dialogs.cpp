// The commands that open the browse dialogs and the ordering menu.
#include "browser/browse_commands.h"
#include "browser/browse_state.h"

namespace browser {

void show_help() {}
void record_number_command() {}
void find_command() {}
void choose_ordering() {}
int build_ordering_menu() { return -1; }

}  // namespace browser
