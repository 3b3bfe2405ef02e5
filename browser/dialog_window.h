// Private to browser/: the window every browse dialog stands in.
#pragma once

#include <string_view>

namespace browser::detail {

// Defines and shows a dialog window on the outer rectangle (screen coordinates): the double
// border in colour 7, the title centred on it in 0x70. Returns the window.
int open_dialog_window(int top, int left, int bottom, int right, std::string_view title);

// Takes the dialog window down (what it covered shows again) and frees it.
void close_dialog_window(int window);

}  // namespace browser::detail
