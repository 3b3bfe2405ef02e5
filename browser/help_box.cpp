// The help box of the record screens.
#include <string_view>

#include "browser/dialogs.h"
#include "platform/message_box.h"

namespace browser {
namespace {

// The first entry is the box's title and the empty one a blank line between the introduction and
// the keys. The list is fixed text with no link to the code that handles the keys, so a changed
// command key has to be changed here by hand.
constexpr std::string_view kHelpLines[] = {
    " Help ",
    "You can use the menu to select an option or you can press",
    "one of the following command keys:",
    "",
    "A  Add a blank record.",
    "B  Move to the bottom database record.",
    "C  Add a record by copying the current record.",
    "D  Mark the current record for deletion.",
    "E  Switch to the edit screen if possible.",
    "F  Find a record.",
    "H  Display this help screen.",
    "M  Modify the current record.",
    "R  Enter a record to move to.",
    "S  Select a record ordering index.",
    "T  Move to the top database record.",
    "U  Remove the deletion mark from the current record.",
    "Z  Switch to the browse screen if possible.",
    "X  Exit.",
    "<PgUp>  or <PgDn>   Move up/down one screen of records.",
    "<Up or Down Arrow>  Move to the previous/next record.",
};

}  // namespace

// Hands back the message box's own result; the terminal view's help_box drops it.
int help_box() { return platform::message_box(kHelpLines); }

}  // namespace browser
