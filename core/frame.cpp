/*
 * Turns one constant description into a window on the screen and returns its number, which the
 * caller then works with.
 */
#include "core/frame.h"

#include "platform/frame_lines.h"
#include "platform/window.h"

namespace core {

int draw_frame(const Frame& frame) {
  const int w = platform::window_define(frame.top, frame.left, frame.bottom, frame.right);
  if (w < 0) return w;
  // This call names no window: it acts on the current one, which window_define has just made w, so
  // it must follow the definition.
  platform::window_border(platform::kBorderDouble, kColourBorder);
  platform::window_title(0, -1, frame.title, frame.title_attr);
  platform::window_keep_contents();
  platform::window_activate(w);
  switch (frame.lines) {
    case FrameLines::kNone:
      break;
    case FrameLines::kDateTime:
      platform::frame_date_time_line();
      break;
    case FrameLines::kDateTimeAndMemory:
      platform::frame_date_time_line();
      platform::frame_memory_line();
      break;
    case FrameLines::kDate:
      platform::frame_date_line();
      break;
  }
  return w;
}

}  // namespace core
