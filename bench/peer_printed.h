// The SQLite side's printer output: each line made by snprintf, as a program over SQLite would
// write it, into a buffer the size of the output model's and on to a printer stream. The
// column of the current line is kept, for the lines whose amounts are written after the
// next query row has been read.
#pragma once

#include <cstddef>
#include <string>

#include "platform/printer.h"

namespace bench {

class Printed {
 public:
  explicit Printed(platform::PrinterStream* printer);
  ~Printed();
  Printed(const Printed&) = delete;
  Printed& operator=(const Printed&) = delete;

  // Formatted text; "\r\n" in it starts a new line (column 0).
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Blanks up to column col of the current line.
  void pad_to(int col);
  // A form feed; the next text starts column 0.
  void eject();
  // Hands the buffered bytes to the printer; false once a write has failed.
  bool flush();

 private:
  platform::PrinterStream* printer_;
  char* buffer_;
  std::size_t used_ = 0;
  int col_ = 0;
  bool failed_ = false;
};

// An amount as printf's "%*.2f" gives it, with the reports' two rules: a value that rounds to
// zero has no "-", and one too wide for its width is that many asterisks.
struct Amount {
  Amount(double value, int width);
  char text[40];
};

// "DD MMM YY" of a CCYYMMDD text (blanks for any other).
struct DayMonthName {
  explicit DayMonthName(const unsigned char* ccyymmdd);
  char text[10];
};
// "DD/MM/YY" of a CCYYMMDD text (blanks for any other).
struct DaySlashMonth {
  explicit DaySlashMonth(const unsigned char* ccyymmdd);
  char text[9];
};

}  // namespace bench
