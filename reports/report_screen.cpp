/*
 * Connects reports to the real screen and printer. open_area either hands the screen to the
 * console stream or shows a waiting window and opens the printer, and returns the matching sink
 * for the report's bytes. Flags and the window handle record what was opened, and close_area
 * undoes just that, so it may run after a failed open and again from the destructor. The two
 * functions at the end show message boxes about a report's problems, with long texts cut to the
 * box.
 */
#include "reports/report_screen.h"

#include "platform/clock.h"
#include "platform/colours.h"
#include "platform/console.h"
#include "platform/message_box.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace reports {
namespace {

// The longest line a message box can hold on the 80-column screen.
constexpr std::size_t kLongestBoxLine = platform::kScreenCols - 6;

// A long destination keeps its end, which names the file or the command.
std::string fitted(const std::string& text, std::size_t room) {
  if (text.size() <= room) return text;
  // The three dots count towards the room: 14 characters in a room of 10 become "..." and the last
  // 7.
  return "..." + text.substr(text.size() - (room - 3));
}

}  // namespace

bool ScreenTerminal::ConsoleSink::write(const char* data, std::size_t size) {
  platform::console_write(std::string_view(data, size));
  // The console call yields no result to pass on, so this sink reports success whatever happens.
  return true;
}

bool ScreenTerminal::ConsoleSink::write_text(const char* data, std::size_t size) {
  platform::console_write_text(std::string_view(data, size));
  return true;
}

ScreenTerminal::ScreenTerminal() = default;

ScreenTerminal::~ScreenTerminal() { close_area(); }

std::tm ScreenTerminal::now() { return platform::clock_now(); }

ByteSink* ScreenTerminal::open_area(const ReportArea& area, bool printer) {
  if (!printer) {
    // The stream scrolls the cleared screen from its top line.
    platform::screen_set_cursor(0, 0);
    platform::console_open();
    console_ = true;
    return &console_sink_;
  }
  // Columns count from 0: a width of 80 ends at column 79, and a wider report is held to the
  // screen's last column.
  const int last_col = area.width < platform::kScreenCols ? area.width - 1 : platform::kScreenCols - 1;
  window_ = platform::window_define(area.first_row, 0, area.last_row, last_col);
  platform::window_colour(platform::kColourWindow);
  platform::window_activate(window_);
  platform::window_write(kPrinterWaitRow, kPrinterWaitCol, kPrinterWaitText);
  // Puts the message on the screen before the printer is opened, which may take time.
  platform::screen_flush();
  if (!printer_.open()) {
    // The window stays up here; close_area removes it and returns false because of this flag.
    printer_failed_ = true;
    return nullptr;
  }
  return &printer_sink_;
}

bool ScreenTerminal::close_area() {
  bool ok = true;
  if (console_) {
    platform::console_close();
    console_ = false;
  }
  // Closing can fail as well, so its result counts as a printer failure. The flag is not cleared
  // here, so a later call returns false too.
  if (printer_.is_open() && !printer_.close()) printer_failed_ = true;
  if (printer_failed_) ok = false;
  if (window_ >= 0) platform::window_close(window_);
  // -1 marks that no window is open, which keeps a second call from closing it again.
  window_ = -1;
  return ok;
}

int ScreenTerminal::prompt_key() { return platform::console_read_key(); }

int ScreenTerminal::paper_pause_key() {
  return platform::message_box({"Press a key to continue.... If printing change your paper!",
                                "Continue or Q Quit"});
}

void show_indexes_out_of_step(const std::vector<IndexOutOfStep>& indexes) {
  std::vector<std::string> lines{indexes.size() == 1 ? "The report followed an index that is out of step"
                                                     : "The report followed indexes that are out of step"};
  // The full stop is added before the cut, which keeps the end of the text, so it survives in a
  // shortened line.
  for (const IndexOutOfStep& index : indexes) lines.push_back(fitted(out_of_step_text(index) + ".", kLongestBoxLine));
  lines.insert(lines.end(), {"", "Items may be missing from the report, or shown twice.",
                             "Reindex in the main menu makes the indexes again from the tables.",
                             "Press a key to continue"});
  // These views point into the strings of lines, which must stay unchanged until the box has been
  // shown.
  const std::vector<std::string_view> strings(lines.begin(), lines.end());
  platform::message_box(strings);
}

void show_printer_failure(const std::string& destination, const std::string& reason) {
  const std::string lead = "The report could not be written to ";
  // The lead takes 35 of the 74 characters, leaving 39 for the destination.
  const std::string line = lead + fitted(destination, kLongestBoxLine - lead.size());
  platform::message_box({std::string_view(), line, fitted(reason, kLongestBoxLine)});
}

}  // namespace reports
