/*
 * Puts the table library's errors and notices on the screen, or on standard error when no terminal
 * is active. install_error_box hands these functions to the library; an error code then arrives in
 * show_error_box, which covers the screen, waits for one key and selects the earlier window again.
 * Running out of memory takes the same route through dbase::report_error.
 */
#include "core/error_box.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>

#include "dbase/error.h"
#include "dbase/notice.h"
#include "platform/colours.h"
#include "platform/keys.h"
#include "platform/message_box.h"
#include "platform/terminal.h"
#include "platform/window.h"

namespace core {
namespace {

constexpr int kColumn = 10;

// Ends the program without running destructors or atexit handlers. The text goes straight to the
// descriptor, with stderr as the fallback when that write fails.
void no_error_window() {
  platform::terminal_shutdown();
  static const char kText[] = "\nError Number: 980, No Error Window";
  if (write(STDOUT_FILENO, kText, sizeof kText - 1) < 0) std::fputs(kText, stderr);
  std::_Exit(1);
}

// A count and not a flag: a box raised while another stands makes it 2, and the inner one's end
// leaves 1, so error_box_showing stays true.
int g_boxes_showing = 0;

// Counts the box as standing for as long as it is in scope.
struct Showing {
  Showing() { ++g_boxes_showing; }
  ~Showing() { --g_boxes_showing; }
  Showing(const Showing&) = delete;
  Showing& operator=(const Showing&) = delete;
};

}  // namespace

bool error_box_showing() { return g_boxes_showing > 0; }

void show_error_box(int code, const std::vector<std::string>& extra) {
  const Showing showing;
  if (!platform::terminal_active()) {
    for (const std::string& line : dbase::error_lines(code, extra)) std::fprintf(stderr, "%s\n", line.c_str());
    return;
  }
  // Read before window_define, which makes the new window current.
  const int previous = platform::window_current();
  const int box = platform::window_define(0, 0, 24, 79);
  if (box < 0) no_error_window();
  platform::window_colour(platform::kColourWindow);
  platform::window_activate(box);
  char head[32];
  std::snprintf(head, sizeof head, "Error Number:%7d", code);
  platform::window_write(1, kColumn, head);
  int row = 3;
  const char* text = dbase::error_text(code);
  if (*text) platform::window_write(row++, kColumn, text);
  for (const std::string& line : extra) platform::window_write(row++, kColumn, line);
  static const char kPress[] = "Press a key ...";
  platform::window_write(row + 1, kColumn, kPress);
  // The prompt has 15 characters and sizeof counts its null too, so the cursor lands on column 10
  // + 16 - 1 = 25, just after the last dot.
  platform::window_set_cursor(row + 1, kColumn + static_cast<int>(sizeof kPress) - 1);
  platform::read_key();
  platform::window_set_cursor(-1, -1);
  if (dbase::is_fatal_error(code)) return;  // the library ends the program
  platform::window_close(box);
  if (previous >= 0) platform::window_select(previous);
}

namespace {

char* g_reserve = nullptr;

void out_of_memory() {
  delete[] g_reserve;  // room for the error box itself
  g_reserve = nullptr;
  // With no handler set, a further failed allocation throws std::bad_alloc instead of entering
  // this function again.
  std::set_new_handler(nullptr);
  // What the library was doing, if anything: "Reindexing a File" while it rebuilds indexes.
  const char* doing = dbase::current_activity();
  std::vector<std::string> extra;
  if (*doing) extra.emplace_back(doing);
  dbase::report_error(dbase::kErrMemory, std::move(extra));  // does not return
}

}  // namespace

void install_memory_handler() {
  // A second call keeps the block already held; once out_of_memory has released it, a new call
  // sets aside another 1,048,576 bytes.
  if (!g_reserve) g_reserve = new char[1 << 20];
  std::set_new_handler(out_of_memory);
}

void show_notice_box(const std::vector<std::string>& lines) {
  if (!platform::terminal_active()) {
    for (const std::string& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
    return;
  }
  std::vector<std::string_view> strings{std::string_view()};  // no title
  for (const std::string& line : lines) strings.emplace_back(line);
  platform::message_box(strings);
}

void install_error_box() {
  dbase::set_error_handler(show_error_box);
  dbase::set_notice_handler(show_notice_box);
  dbase::set_fatal_hook(platform::terminal_shutdown);
  install_memory_handler();
}

}  // namespace core
