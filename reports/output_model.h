// The output model: a report's writes at (row, column) turned into the bytes of a stream.
//
// Every report layout is a sequence of writes at (row, column), columns counted from 0 at the
// left edge of the report area. The model keeps the stream's current position, starting at
// row 0, column 0, and emits:
//   - for a write at a later row: CR LF (13, 10) for every row advanced, the column going to
//     0; then blanks up to the target column; then the text;
//   - for a write on the current row at or after the current column: the blanks and the text;
//   - for a write before the current position (an earlier row, or an earlier column of the
//     current row): a form feed (12), the position going to row 0, column 0, then as above;
//   - text that runs past the last column of the area continues at column 0 of the next row
//     (CR LF first); a write aimed beyond the last column counts on into the following rows;
//   - eject: a form feed, the position going to row 0, column 0.
// So an empty text at (row + 1, 1) starts a new line with one blank, and after an eject the
// next line, written at row 1, is preceded by one line end.
//
// There is no terminal here: the bytes go to a ByteSink, through a buffer of a fixed size,
// so a report of any length needs the same memory. The first failure of the sink is kept;
// from then on nothing more is written and failed() says so.
//
// Only the model emits line ends and form feeds of its own. A text written (a field's stored
// text, a name) may hold CR, LF or FF bytes too: those are part of the text, and a piece of
// text holding one reaches the sink through write_text, after everything before it, so that
// a sink that shows the stream (the screen) can tell them from the stream's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "reports/report_formats.h"

namespace reports {

// Where the bytes go: the printer, the console, or memory in a test.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes all of the bytes; false when they could not all be written.
  virtual bool write(const char* data, std::size_t size) = 0;
  // Takes the bytes of a text that holds CR, LF or FF of its own, on one row of the stream.
  // They are bytes like any others to a sink that keeps them (the printer, memory): by
  // default they are written as they are.
  virtual bool write_text(const char* data, std::size_t size) { return write(data, size); }
};

// Keeps every byte, for tests and tools.
class MemorySink : public ByteSink {
 public:
  bool write(const char* data, std::size_t size) override {
    bytes.append(data, size);
    return true;
  }
  std::string bytes;
};

// One piece of a row for OutputModel::write_cells, at column `col`: a text cut or padded to
// `width` characters (as write_len writes it), an amount of `units` hundredths in `width`
// characters (write_amount), or a date's stored digits in a picture (format_date).
struct Cell {
  enum class Kind : unsigned char { kText, kAmount, kDate };
  Kind kind = Kind::kText;
  int col = 0;
  int width = 0;                 // kText and kAmount; a kDate is as wide as its picture
  std::string_view text = {};    // kText; kDate: the CCYYMMDD digits
  std::int64_t units = 0;        // kAmount
  DatePicture picture = DatePicture::kDayMonthYear;  // kDate

  static Cell of_text(int col, std::string_view text, int width) { return {Kind::kText, col, width, text}; }
  static Cell of_amount(int col, std::int64_t units, int width) { return {Kind::kAmount, col, width, {}, units}; }
  static Cell of_date(int col, std::string_view digits, DatePicture picture) {
    return {Kind::kDate, col, picture == DatePicture::kDayMonthYear ? 8 : 9, digits, 0, picture};
  }
};

class OutputModel {
 public:
  static constexpr std::size_t kBufferBytes = 64 * 1024;

  // width: the report area's columns (at least 1).
  OutputModel(int width, ByteSink* sink);
  ~OutputModel();  // flushes
  OutputModel(const OutputModel&) = delete;
  OutputModel& operator=(const OutputModel&) = delete;

  // Writes text (code page 437 bytes) at (row, col) as described above.
  void write(int row, int col, std::string_view text);
  // Exactly `length` characters: the text cut or padded with blanks.
  void write_len(int row, int col, std::string_view text, int length);
  // An amount in `width` characters with `decimals` places (format_amount).
  void write_number(int row, int col, double value, int width, int decimals);
  // An amount of `units` hundredths in `width` characters (format_units, two decimals).
  void write_amount(int row, int col, std::int64_t units, int width);
  // A whole number right-aligned in `width` characters (format_integer).
  void write_integer(int row, int col, long value, int width);
  // The cells of one row, each written at its column in the order given: exactly the bytes
  // of one write per cell. When the cells lie within the width in column order, each at or
  // after the end of the one before, and no text holds a CR, LF or FF, they are set straight
  // into the buffer in one pass; otherwise they are written one by one. A cell of width 0 or
  // less writes nothing, as write_len writes nothing then.
  void write_cells(int row, std::span<const Cell> cells);
  // A form feed; the position goes to row 0, column 0.
  void eject();

  int row() const { return row_; }
  int col() const { return col_; }
  int width() const { return width_; }
  // Puts the position at (row, col) without emitting anything: where a stream starts that
  // takes over an area already written to (the printer after the screen's "please wait").
  void set_position(int row, int col);

  // Hands the buffered bytes to the sink. False once the sink has failed.
  bool flush();
  bool failed() const { return failed_; }

 private:
  void put(const char* data, std::size_t size);
  void put_text(const char* data, std::size_t size);
  void put_byte(char c);
  void put_blanks(int count);
  void new_line();
  // Where write() goes before its text: row and col made valid (a column beyond the width
  // counts on into the following rows), a form feed for a place before the position, the
  // line ends and the blanks up to it.
  void move_to(int row, int col);
  // write_cells in one pass; false, with nothing of the cells written, when they cannot be.
  bool set_cells(int row, std::span<const Cell> cells);
  void write_cell(int row, const Cell& cell);

  int width_;
  ByteSink* sink_;
  int row_ = 0;
  int col_ = 0;
  bool failed_ = false;
  char* buffer_;
  std::size_t used_ = 0;
};

}  // namespace reports
