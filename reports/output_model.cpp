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

void OutputModel::write(int row, int col, std::string_view text) {
  if (failed_) return;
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
