// The standard frame: the window that every list and entry screen draws first, with its
// border, its title and, where the screen has them, the date-and-time, date and free-memory
// lines. The frames of the program's screens are listed here, one line each.
#pragma once

#include "platform/colours.h"

namespace core {

// Which of the frame lines the screen shows (platform/frame_lines.h).
enum class FrameLines {
  kNone,
  kDateTime,           // "Date & Time" on row 0
  kDateTimeAndMemory,  // the same, and "Unused Memory left " on row 0
  kDate,               // "Date " on row 1
};

// A screen's frame: its outer rectangle (a last column smaller than the first stands for
// column 79), its title, centred on the top border in title_attr, and its lines.
struct Frame {
  int top, left, bottom, right;
  const char* title;
  int title_attr;
  FrameLines lines;
};

using platform::kColourBlinkTitle;
using platform::kColourBorder;

inline constexpr Frame kOptionsListFrame{1, 0, 14, 78, " There should be only one option entry ",
                                         kColourBlinkTitle, FrameLines::kDateTimeAndMemory};
inline constexpr Frame kOptionsFormFrame{1, 0, 23, 78, " Use this screen to enter or modify data ",
                                         kColourBorder, FrameLines::kDateTimeAndMemory};
inline constexpr Frame kCashbookBrowseFrame{1, 0, 23, 79, " Browse Cashbook Data ", kColourBorder,
                                            FrameLines::kDateTimeAndMemory};
inline constexpr Frame kReconcileFrame{1, 0, 23, 79, " Reconcile Cashbook  ", kColourBorder,
                                       FrameLines::kNone};
inline constexpr Frame kNetEntryFrame{1, 0, 23, 79, " Use this screen to enter data ", kColourBorder,
                                      FrameLines::kDateTime};
inline constexpr Frame kNonVatEntryFrame = kNetEntryFrame;
inline constexpr Frame kNetVatFrame{1, 0, 23, 79, " This screen will calculate the net VAT ",
                                    kColourBorder, FrameLines::kDateTime};
inline constexpr Frame kGrossEntryFrame{1, 0, 23, 79, " Use this screen to enter Gross amounts",
                                        kColourBorder, FrameLines::kDateTime};
// Defined with the last column 26, which stands for column 79.
inline constexpr Frame kNamesBrowseFrame{1, 51, 23, 26, " Browse names  ", kColourBorder,
                                         FrameLines::kNone};
inline constexpr Frame kNamesEditFrame{1, 0, 23, 50, "Enter or modify data", kColourBorder,
                                       FrameLines::kDate};
inline constexpr Frame kMultipleAnalysisFrame{1, 0, 23, 78, " MULTIPLE CASHBOOK ANALYSIS ",
                                              kColourBorder, FrameLines::kNone};

// Draws the frame: defines the window (which becomes current), gives it the standard border
// in kColourBorder and the title, keeps its contents, activates it and writes its lines (the
// clock and the free memory read now). Returns the window, or a negative status when it
// cannot be defined. A screen with entry fields then sets them to survive reads.
int draw_frame(const Frame& frame);

}  // namespace core
