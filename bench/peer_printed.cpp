/*
 * Formats report lines into a buffer and passes them to a printer stream that it does not own, and
 * which must outlive it, as the destructor still flushes. The small text types turn one amount or
 * date into fixed-width text to hand to print.
 */
#include "bench/peer_printed.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace bench {

constexpr std::size_t kBufferBytes = 64 * 1024;  // as the output model's

Printed::Printed(platform::PrinterStream* printer) : printer_(printer), buffer_(new char[kBufferBytes]) {}

Printed::~Printed() {
  flush();
  delete[] buffer_;
}

// After a failed write nothing more is sent, but the buffer is still emptied so that print can go
// on.
bool Printed::flush() {
  if (!failed_ && used_ > 0 && !printer_->write(buffer_, used_)) failed_ = true;
  used_ = 0;
  return !failed_;
}

void Printed::print(const char* format, ...) {
  if (kBufferBytes - used_ < 512) flush();
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer_ + used_, kBufferBytes - used_, format, args);
  va_end(args);
  if (n < 0 || static_cast<std::size_t>(n) >= kBufferBytes - used_) return;  // lines are short
  const char* start = buffer_ + used_;
  const char* end = start + n;
  const char* line = start;
  for (const char* p = start; p < end; ++p)
    if (*p == '\n') line = p + 1;
  // Text without a line break moves the column on by its length; otherwise only what follows the
  // last break counts, so "\r\nab" leaves column 2.
  col_ = line == start ? col_ + n : static_cast<int>(end - line);
  used_ += static_cast<std::size_t>(n);
}

void Printed::pad_to(int col) {
  if (col > col_) print("%*s", col - col_, "");
}

void Printed::eject() {
  // print counts the form feed as a character, hence the reset after it.
  print("\f");
  col_ = 0;
}

Amount::Amount(double value, int width) {
  int n = std::snprintf(text, sizeof text, "%*.2f", width, value);
  const char* digits = text + std::strspn(text, " ");
  // For example -0.004, which rounds to zero but keeps its sign.
  if (std::strcmp(digits, "-0.00") == 0) n = std::snprintf(text, sizeof text, "%*.2f", width, 0.0);
  if (n > width) {
    std::memset(text, '*', static_cast<std::size_t>(width));
    text[width] = '\0';
  }
}

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool eight_digits(const unsigned char* d) {
  if (!d) return false;
  // Stops at the first byte that is no digit, the terminator included, so a short text is not read
  // past its end.
  for (int i = 0; i < 8; ++i)
    if (d[i] < '0' || d[i] > '9') return false;
  return d[8] == '\0';
}

}  // namespace

DayMonthName::DayMonthName(const unsigned char* d) {
  if (!eight_digits(d)) {
    std::snprintf(text, sizeof text, "%9s", "");
    return;
  }
  const int month = (d[4] - '0') * 10 + (d[5] - '0');
  std::snprintf(text, sizeof text, "%c%c %s %c%c", d[6], d[7], month >= 1 && month <= 12 ? kMonths[month - 1] : "???",
                d[2], d[3]);
}

DaySlashMonth::DaySlashMonth(const unsigned char* d) {
  if (!eight_digits(d)) {
    std::snprintf(text, sizeof text, "%8s", "");
    return;
  }
  std::snprintf(text, sizeof text, "%c%c/%c%c/%c%c", d[6], d[7], d[4], d[5], d[2], d[3]);
}

}  // namespace bench
