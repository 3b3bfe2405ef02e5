// The standard frame on a headless screen: the rectangle and border of each screen's frame,
// its title's place and colour, and which of the clock and memory lines it writes.
#include <gtest/gtest.h>

#include <string>

#include "core/frame.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/platform/headless.h"

namespace {

using core::Frame;
using core::FrameLines;

struct FrameCase {
  const char* name;
  Frame frame;
  int right;  // the last column the frame reaches
};

const FrameCase kCases[] = {
    {"OptionsList", core::kOptionsListFrame, 78},
    {"OptionsForm", core::kOptionsFormFrame, 78},
    {"CashbookBrowse", core::kCashbookBrowseFrame, 79},
    {"Reconcile", core::kReconcileFrame, 79},
    {"NetEntry", core::kNetEntryFrame, 79},
    {"GrossEntry", core::kGrossEntryFrame, 79},
    {"NamesBrowse", core::kNamesBrowseFrame, 79},
    {"NamesEdit", core::kNamesEditFrame, 50},
    {"MultipleAnalysis", core::kMultipleAnalysisFrame, 78},
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class StandardFrame : public platform::testing::HeadlessTerminal,
                      public ::testing::WithParamInterface<FrameCase> {
 protected:
  void TearDown() override {
    while (platform::window_current() != platform::kNoWindow) platform::window_close(-1);
    HeadlessTerminal::TearDown();
  }
  std::string screen_text(int row, int col, int len) {
    platform::screen_flush();
    return text_at(row, col, len);
  }
};

TEST_P(StandardFrame, BorderTitleAndLines) {
  const FrameCase& c = GetParam();
  const Frame& f = c.frame;
  const std::string date = platform::date_ddmmyy(platform::clock_date_text());
  const int w = core::draw_frame(f);
  ASSERT_GE(w, 0);
  EXPECT_EQ(platform::window_current(), w);
  EXPECT_TRUE(platform::window_is_shown(w));
  platform::screen_flush();
  // Corners and sides of the double border, in 0x07.
  EXPECT_EQ(byte_at(f.top, f.left), 0311);
  EXPECT_EQ(byte_at(f.top, c.right), 0273);
  EXPECT_EQ(byte_at(f.bottom, f.left), 0310);
  EXPECT_EQ(byte_at(f.bottom, c.right), 0274);
  EXPECT_EQ(byte_at(f.top + 1, f.left), 0272);
  EXPECT_EQ(byte_at(f.bottom, f.left + 1), 0315);
  EXPECT_EQ(attr_at(f.bottom, c.right), 0x07);
  // The title, centred over the outer width.
  const std::string title = f.title;
  const int width = c.right - f.left + 1;
  const int title_col = f.left + (width - static_cast<int>(title.size())) / 2;
  EXPECT_EQ(text_at(f.top, title_col, title.size()), title);
  EXPECT_TRUE(run_has_attr(f.top, title_col, title.size(), f.title_attr));
  EXPECT_EQ(byte_at(f.top, title_col - 1), 0315);
  // Inner area in the window colour, except where the lines stand.
  EXPECT_EQ(attr_at(f.top + 5, f.left + 1), 0x1E);
  const int row0 = f.top + 1, row1 = f.top + 2, col0 = f.left + 1;
  const bool date_time = f.lines == FrameLines::kDateTime || f.lines == FrameLines::kDateTimeAndMemory;
  EXPECT_EQ(text_at(row0, col0 + 1, 11) == "Date & Time", date_time);
  if (date_time) {
    EXPECT_EQ(text_at(row0, col0 + 13, 8), date);
    EXPECT_EQ(text_at(row0, col0 + 24, 1), ":");
    EXPECT_EQ(text_at(row0, col0 + 27, 1), ":");
    EXPECT_TRUE(run_has_attr(row0, col0 + 1, 29, 0x1E));
  }
  const bool memory = f.lines == FrameLines::kDateTimeAndMemory;
  if (c.right - col0 >= 60) {
    EXPECT_EQ(text_at(row0, col0 + 40, 19) == "Unused Memory left ", memory);
  }
  const bool date_only = f.lines == FrameLines::kDate;
  EXPECT_EQ(text_at(row1, col0 + 1, 5) == "Date ", date_only);
  if (date_only) {
    EXPECT_EQ(text_at(row1, col0 + 13, 8), date);
  }
  if (f.lines == FrameLines::kNone) {
    const int inner = c.right - col0;
    EXPECT_EQ(text_at(row0, col0, inner), std::string(inner, ' '));
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, StandardFrame, ::testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

// The frame keeps its contents: taken down and shown again, it comes back as it was,
// texts written into it included.
TEST_F(StandardFrame, KeepsItsContents) {
  const int w = core::draw_frame(core::kNamesEditFrame);
  platform::window_write(5, 1, "Allnames ");
  platform::window_deactivate(w);
  EXPECT_EQ(screen_text(7, 2, 9), std::string(9, ' '));
  platform::window_activate(w);
  EXPECT_EQ(screen_text(7, 2, 9), "Allnames ");
  EXPECT_EQ(text_at(3, 2, 5), "Date ");
}

}  // namespace
