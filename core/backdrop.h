// The main-menu backdrop: rows 1-23, columns 1-78 in the window colour, behind the main menu,
// the reports menu and the progress lines of Pack and Reindex. The screens that cover the
// whole screen take it down first.
#pragma once

namespace core {

// Opens the backdrop and makes it the current window, closing any backdrop left open first,
// so that at most one is ever open. Returns its window.
int open_backdrop();
// Closes the backdrop if one is open.
void close_backdrop();
// The backdrop's window while it is open, platform::kNoWindow otherwise.
int backdrop_window();

}  // namespace core
