/*
 * Puts a fresh clock or free-memory reading at fixed columns of the current window on each call.
 * The clock line ends at column 29 and the memory label starts at 40, so both fit row 0.
 */
#include "platform/frame_lines.h"

#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/window.h"

namespace platform {

void frame_date_time_line() {
  const std::tm now = clock_now();  // one reading, so date and time agree at midnight
  window_write(0, 1, "Date & Time");
  window_write(0, 13, date_ddmmyy(date_text_of(now)));
  window_write(0, 22, time_text_of(now));
}

void frame_date_line() {
  window_write(1, 1, "Date ");
  window_write(1, 13, date_ddmmyy(clock_date_text()));
}

void frame_memory_line() {
  window_write(0, 40, "Unused Memory left ");
  window_write_number(0, 60, static_cast<double>(memory_free_bytes()), 6, 0);
}

}  // namespace platform
