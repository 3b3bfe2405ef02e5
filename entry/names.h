// The names screens of NAMES1: a browse list at the right of the screen and an edit form at
// its left, run by main-menu entry 1 (entry::names in entry/actions.h).
#pragma once

namespace entry {

int names_browse_screen();
int names_edit_form();

}  // namespace entry
