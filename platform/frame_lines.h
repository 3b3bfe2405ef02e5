// The date-and-time line, the date line and the free-memory line that list and entry
// screens write into their frame window. Each writes into the current window, in its
// colour, reading the clock or the free memory at the moment it is called.
#pragma once

namespace platform {

// Row 0: "Date & Time" at column 1, today as DD/MM/YY at column 13, hh:mm:ss at column 22.
void frame_date_time_line();

// Row 1: "Date " at column 1, today as DD/MM/YY at column 13.
void frame_date_line();

// Row 0: "Unused Memory left " at column 40, the free bytes right-aligned in 6 columns at
// column 60 (asterisks from 1,000,000 up).
void frame_memory_line();

}  // namespace platform
