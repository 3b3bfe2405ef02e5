#include "reports/output_model.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "reports/report_formats.h"

namespace reports {

OutputModel::OutputModel(int width, ByteSink* sink)
    : width_(width > 0 ? width : 1), sink_(sink), buffer_(new char[kBufferBytes]) {
  if (!sink_) failed_ = true;
}

OutputModel::~OutputModel() {
  flush();
  delete[] buffer_;
}

bool OutputModel::flush() {
  if (failed_) return false;
  if (used_ > 0 && !sink_->write(buffer_, used_)) failed_ = true;
  used_ = 0;
  return !failed_;
}

void OutputModel::put(const char* data, std::size_t size) {
  while (size > 0) {
    if (used_ == kBufferBytes && !flush()) return;
    const std::size_t n = std::min(size, kBufferBytes - used_);
    std::memcpy(buffer_ + used_, data, n);
    used_ += n;
    data += n;
    size -= n;
  }
}

void OutputModel::put_text(const char* data, std::size_t size) {
  const auto moves = [](char c) { return c == '\r' || c == '\n' || c == '\f'; };
  if (std::none_of(data, data + size, moves)) return put(data, size);
  if (!flush()) return;
  if (!sink_->write_text(data, size)) failed_ = true;
}

void OutputModel::put_byte(char c) {
  if (used_ == kBufferBytes && !flush()) return;
  buffer_[used_++] = c;
}

void OutputModel::put_blanks(int count) {
  static const std::string kBlanks(64, ' ');
  while (count > 0) {
    const int n = std::min(count, static_cast<int>(kBlanks.size()));
    put(kBlanks.data(), static_cast<std::size_t>(n));
    col_ += n;
    count -= n;
  }
}

void OutputModel::new_line() {
  put_byte('\r');
  put_byte('\n');
  ++row_;
  col_ = 0;
}

void OutputModel::move_to(int row, int col) {
  if (row < 0) row = 0;
  if (col < 0) col = 0;
  row += col / width_;
  col %= width_;
  // The position may stand just past the last column (a row written to its end); any column
  // of that row then lies before it.
  if (row < row_ || (row == row_ && col < col_)) {
    put_byte('\f');
    row_ = 0;
    col_ = 0;
  }
  while (row_ < row) new_line();
  put_blanks(col - col_);
}

void OutputModel::write(int row, int col, std::string_view text) {
  if (failed_) return;
  move_to(row, col);
  while (!text.empty()) {
    if (col_ >= width_) new_line();
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(width_ - col_));
    put_text(text.data(), n);
    col_ += static_cast<int>(n);
    text.remove_prefix(n);
  }
}

void OutputModel::write_len(int row, int col, std::string_view text, int length) {
  if (length <= 0) return;
  if (static_cast<int>(text.size()) >= length) return write(row, col, text.substr(0, length));
  std::string exact(text);
  exact.resize(static_cast<std::size_t>(length), ' ');
  write(row, col, exact);
}

void OutputModel::write_number(int row, int col, double value, int width, int decimals) {
  char text[kMaxFormatWidth];
  const int n = format_amount(text, value, width, decimals);
  write(row, col, std::string_view(text, static_cast<std::size_t>(n)));
}

void OutputModel::write_integer(int row, int col, long value, int width) {
  char text[kMaxFormatWidth];
  const int n = format_integer(text, value, width);
  write(row, col, std::string_view(text, static_cast<std::size_t>(n)));
}

void OutputModel::write_amount(int row, int col, std::int64_t units, int width) {
  char text[kMaxFormatWidth];
  const int n = format_units(text, units, width, 2);
  write(row, col, std::string_view(text, static_cast<std::size_t>(n)));
}

namespace {

bool is_move(char c) { return c == '\r' || c == '\n' || c == '\f'; }

// Whether the bytes hold a CR, LF or FF: eight at a time, looking closer only at a word with a
// byte below 14 in it (a text of printable characters has none).
bool holds_moves(const char* text, std::size_t size) {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, text + i, sizeof x);
    if (((x - kOnes * 14) & ~x & kHigh) == 0) continue;
    for (std::size_t j = i; j < i + 8; ++j)
      if (is_move(text[j])) return true;
  }
  for (; i < size; ++i)
    if (is_move(text[i])) return true;
  return false;
}

// The characters a cell writes; 0 for a text cell that writes nothing, -1 for a cell that
// only moves the position (an amount or a date too narrow for any character).
int cell_width(const Cell& c) {
  switch (c.kind) {
    case Cell::Kind::kText:
      return c.width > 0 ? c.width : 0;
    case Cell::Kind::kAmount:
      return c.width > 0 ? std::min(c.width, kMaxFormatWidth) : -1;
    case Cell::Kind::kDate:
      return c.picture == DatePicture::kDayMonthYear ? 8 : 9;
  }
  return -1;
}

}  // namespace

void OutputModel::write_cell(int row, const Cell& c) {
  switch (c.kind) {
    case Cell::Kind::kText:
      return write_len(row, c.col, c.text, c.width);
    case Cell::Kind::kAmount:
      return write_amount(row, c.col, c.units, c.width);
    case Cell::Kind::kDate: {
      char text[9];
      const int n = format_date(text, c.text, c.picture);
      return write(row, c.col, std::string_view(text, static_cast<std::size_t>(n)));
    }
  }
}

bool OutputModel::set_cells(int row, std::span<const Cell> cells) {
  int first = -1, end = 0;
  for (const Cell& c : cells) {
    const int w = cell_width(c);
    if (w == 0) continue;
    if (w < 0 || c.col < end) return false;
    if (first < 0) first = c.col;
    end = c.col + w;
  }
  if (first < 0) return true;  // nothing to write
  if (end > width_ || static_cast<std::size_t>(end - first) > kBufferBytes) return false;
  move_to(row, first);
  const auto span = static_cast<std::size_t>(end - first);
  if (kBufferBytes - used_ < span && !flush()) return true;
  if (failed_) return true;
  char* const line = buffer_ + used_;
  std::memset(line, ' ', span);
  for (const Cell& c : cells) {
    const int w = cell_width(c);
    if (w == 0) continue;
    char* const p = line + (c.col - first);
    switch (c.kind) {
      case Cell::Kind::kText:
        std::memcpy(p, c.text.data(), std::min(c.text.size(), static_cast<std::size_t>(w)));
        break;
      case Cell::Kind::kAmount:
        format_hundredths_on_blanks(p, c.units, w);
        break;
      case Cell::Kind::kDate:
        format_date(p, c.text, c.picture);
        break;
    }
  }
  // Only a text can have put a CR, LF or FF into the line: then cell by cell from here (the
  // position is the first cell's), and what was set here is not kept.
  if (holds_moves(line, span)) return false;
  used_ += span;
  col_ = end;
  return true;
}

void OutputModel::write_cells(int row, std::span<const Cell> cells) {
  if (failed_ || set_cells(row, cells)) return;
  for (const Cell& c : cells) write_cell(row, c);
}

void OutputModel::eject() {
  if (failed_) return;
  put_byte('\f');
  row_ = 0;
  col_ = 0;
}

void OutputModel::set_position(int row, int col) {
  row_ = row < 0 ? 0 : row;
  col_ = col < 0 ? 0 : col;
}

}  // namespace reports
