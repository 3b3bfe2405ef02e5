// A terminal for tests: the window layer started on a pipe (keys) and /dev/null (output),
// 25x80, with the screen read back cell by cell.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/screen.h"
#include "platform/terminal.h"

namespace platform::testing {

class HeadlessTerminal : public ::testing::Test {
 protected:
  // The locale decides between Unicode and the line-drawing stand-ins.
  virtual const char* locale() const { return "C.UTF-8"; }

  void SetUp() override {
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    setenv("LC_ALL", locale(), 1);
    ASSERT_EQ(pipe(fds_), 0);
    in_ = fdopen(fds_[0], "r");
    out_ = std::fopen("/dev/null", "w");
    ASSERT_EQ(terminal_init_on(out_, in_, "xterm-256color"), 0);
  }

  void TearDown() override {
    terminal_shutdown();
    std::fclose(in_);
    std::fclose(out_);
    if (fds_[1] >= 0) close(fds_[1]);
  }

  // Sends bytes as if typed.
  void type(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Ends the input for good, as a terminal that has gone away does.
  void close_input() {
    close(fds_[1]);
    fds_[1] = -1;
  }

  int attr_at(int row, int col) {
    int byte = 0, attr = -1;
    EXPECT_TRUE(screen_read_cell(row, col, &byte, &attr)) << row << "," << col;
    return attr;
  }

  int byte_at(int row, int col) {
    int byte = -2, attr = 0;
    EXPECT_TRUE(screen_read_cell(row, col, &byte, &attr)) << row << "," << col;
    return byte;
  }

  // The characters of `len` cells from (row, col), as code page 437 bytes ('?' for none).
  std::string text_at(int row, int col, int len) {
    std::string s;
    for (int i = 0; i < len; ++i) {
      const int b = byte_at(row, col + i);
      s.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return s;
  }

  // True when every cell of the run has the attribute.
  bool run_has_attr(int row, int col, int len, int attr) {
    for (int i = 0; i < len; ++i)
      if (attr_at(row, col + i) != attr) return false;
    return true;
  }

 private:
  int fds_[2] = {-1, -1};
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
};

}  // namespace platform::testing
