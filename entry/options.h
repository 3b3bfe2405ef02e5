// The options record of OPTION1: its screens, the main-menu action with the VAT rates
// (entry::options_setup in entry/actions.h) and the options step that every report runs first.
#pragma once

namespace entry {

// The options step: takes down the current window, selects OPTION1 (with OPT1 open, in the
// order in force) and runs the browse and edit facility on the options form without the VAT
// rates (the options list as its browse screen), starting on the form. However the user
// leaves it (X, Alt+X, Ctrl+C, "Exit"), it then takes down and closes the window left
// current and returns; the record is then as the user left it on disk. When OPTION1 cannot
// be opened the error box has been shown and it returns at once.
void options_step();

// The painters of the options screens.
int options_list();           // browse screen: one record per line
int options_form_with_vat();  // edit screen of the main-menu action
int options_form();           // edit screen of the options step: no VAT rates

}  // namespace entry
