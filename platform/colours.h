// Colours of the screens, named by the role they play, as CGA text attribute bytes.
//
// An attribute byte holds the foreground colour in its low four bits (bit 3 = bright), the
// background in the next three and blinking in the top bit. Every screen names its colours
// through this table; the curses side of the mapping is in curses_colour.h.
#pragma once

namespace platform {

constexpr int kColourWindow = 0x1E;      // yellow on blue: inner area and text of every window
constexpr int kColourScreen = 0x07;      // light grey on black: the whole-screen clear
constexpr int kColourBorder = 0x07;      // borders, and the titles of the standard frame
constexpr int kColourBlinkTitle = 0x87;  // blinking light grey on black: the options list title
constexpr int kColourTitle = 0x0F;       // white on black: main menu and message box titles
constexpr int kColourMenuItem = 0x0E;    // yellow on black: menu entries
constexpr int kColourMessageLine = 0x0E; // yellow on black: the menu message line on row 24
constexpr int kColourHighlight = 0x70;   // black on light grey: highlighted entry, entry fields
constexpr int kColourDialogTitle = 0x70; // the titles of the browse dialogs

// Attribute bits.
constexpr int kAttrBright = 0x08;
constexpr int kAttrBlink = 0x80;

// The standard double-line border: top, bottom, left, right, then the corners top-left,
// top-right, bottom-left, bottom-right (═ ═ ║ ║ ╔ ╗ ╚ ╝).
constexpr const char* kBorderDouble = "\315\315\272\272\311\273\310\274";
// Double top and bottom, single sides (═ ═ │ │ ╒ ╕ ╘ ╛): the main and reports menus.
constexpr const char* kBorderDoubleTop = "\315\315\263\263\325\270\324\276";
// Single line box (─ ─ │ │ ┌ ┐ └ ┘): the pull-downs.
constexpr const char* kBorderSingle = "\304\304\263\263\332\277\300\331";

}  // namespace platform
