// The harness against its curses probe: what is drawn, the keys that arrive, the waits.
#include "tests/e2e/harness.h"

#include <gtest/gtest.h>

#include <string>

namespace e2e {
namespace {

constexpr int kKeyRow = 10;     // where the probe names the last key
constexpr int kStatusRow = 12;  // where the probe shows a command's result

// Each test gets its own fixture, so it starts with a newly launched probe in an empty folder.
// That is why every test can count its keys from 1 and rely on the probe's first screen.
class HarnessProbe : public ::testing::Test {
 protected:
  // The bottom row only shows that the probe has started drawing that line. Tests that read cells
  // elsewhere call wait_stable first. A failed assertion here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(term_.start(Launch(probe_path()).in(dir_.path())));
    ASSERT_TRUE(term_.wait_text_at(24, 0, "Q quit"));
  }

  // Declared before the terminal so that it is destroyed after it: the folder the probe runs in
  // outlives the terminal object.
  TempDir dir_;
  Terminal term_;
};

// Rows and columns count from 0. The text may cover several cells, and every one of them must
// carry attr. The high hex digit of attr is the background and the low one the foreground, so 0x1E
// is colour 14 on colour 1.
struct CellCase {
  int row;
  int col;
  const char* text;
  int attr;
};

const CellCase kFrameCells[] = {
    {0, 0, " ", 0x07},            // the cleared screen
    {1, 0, "╔", 0x07},            {1, 79, "╗", 0x07},
    {7, 0, "╚", 0x07},            {7, 79, "╝", 0x07},
    {1, 1, "═══", 0x07},          {7, 40, "═", 0x07},
    {4, 0, "║", 0x07},            {4, 79, "║", 0x07},
    {1, 36, " Probe ", 0x0F},     // title: bold white on black
    {2, 2, "Date & Time", 0x1E},  // inner text: bold yellow on blue
    {2, 60, "   ", 0x1E},         // inner blanks keep the window colour
    {3, 2, "HIGHLIGHT", 0x70},    // black on light grey by colour pair
    {3, 20, "REVERSE", 0x70},     // the same by reverse video
    {3, 40, "BLINK", 0x87},
    {3, 60, "MENU", 0x0E},
    {24, 0, "Q quit", 0x07},
};

TEST_F(HarnessProbe, FrameCellsReadBackWithTheirAttributeBytes) {
  ASSERT_TRUE(term_.wait_stable());
  for (const CellCase& cell : kFrameCells) {
    SCOPED_TRACE(testing::Message() << "row " << cell.row << ", column " << cell.col);
    std::string expected = cell.text;
    // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx). "═══" is nine
    // bytes but gives 3, and "MENU" gives 4. This equals the number of cells only while each
    // character in the table is one cell wide.
    int cells = 0;
    for (unsigned char c : expected) cells += (c & 0xC0) != 0x80;
    EXPECT_EQ(term_.text(cell.row, cell.col, cells), expected);
    for (int i = 0; i < cells; ++i) EXPECT_EQ(term_.attr(cell.row, cell.col + i), cell.attr) << i;
  }
}

TEST_F(HarnessProbe, BoxCharactersAreUnicodeCodePoints) {
  ASSERT_TRUE(term_.wait_stable());
  EXPECT_EQ(term_.code_point(1, 0), U'\u2554');  // ╔
  EXPECT_EQ(term_.code_point(1, 1), U'\u2550');  // ═
  EXPECT_EQ(term_.code_point(3, 0), U'\u2551');  // ║
  EXPECT_EQ(term_.code_point(7, 79), U'\u255D');  // ╝
  EXPECT_EQ(term_.code_point(0, 0), U' ');
  EXPECT_EQ(term_.cell_text(1, 0), "\u2554");
  // The whole row must match: one corner, 78 line characters and the other corner make the 80
  // columns.
  EXPECT_EQ(term_.row_text(7), "╚" + [] {
    std::string line;
    for (int i = 0; i < 78; ++i) line += "═";
    return line;
  }() + "╝");
}

TEST_F(HarnessProbe, InnerAreaIsWindowColourApartFromTheSamples) {
  ASSERT_TRUE(term_.wait_stable());
  // Rows 2 to 6 by columns 1 to 78 are 390 cells, the inside of the frame. Exactly 25 may differ
  // from the window colour, so a sample that spills into its neighbours or loses its colour
  // changes the sum.
  int other = 0;
  for (int row = 2; row <= 6; ++row) {
    for (int col = 1; col <= 78; ++col) other += term_.attr(row, col) != 0x1E;
  }
  EXPECT_EQ(other, 9 + 7 + 5 + 4) << term_.dump();  // HIGHLIGHT, REVERSE, BLINK, MENU
  // Both samples read back as attribute 0x70, so only the pen tells reverse video from a colour
  // pair.
  EXPECT_TRUE(term_.pen(3, 20).reverse);
  EXPECT_FALSE(term_.pen(3, 2).reverse);
}

TEST_F(HarnessProbe, FindCountsColumnsInCellsNotBytes) {
  int row = -1, col = -1;
  ASSERT_TRUE(term_.find("═ Probe ═", &row, &col));
  EXPECT_EQ(row, 1);
  // The title's leading blank is at column 36, so the line character before it is at 35. Box
  // characters take three bytes each in UTF-8, so a byte offset would come out far larger.
  EXPECT_EQ(col, 35);
  ASSERT_TRUE(term_.find("Date & Time", &row, &col));
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 2);
  // The words before the newline and before " 99" are on the screen, so these two fail only if the
  // whole pattern has to match.
  EXPECT_FALSE(term_.find("Probe\n"));
  EXPECT_FALSE(term_.find("Date & Time 99"));
}

struct KeyCase {
  const char* key;
  const char* decoded;  // as the probe names what curses gave it
};

// The order matters, because one probe takes all the keys in a single run. Esc comes both before
// Alt+x, whose bytes also begin with ESC, and again near the end.
const KeyCase kKeysAsCursesSees[] = {
    {"F1", "KEY_F(1) 265"},          {"F10", "KEY_F(10) 274"},
    {"Esc", "Esc"},                  {"Alt+x", "Alt+char U+0078 'x'"},
    {"Ctrl+Home", "kHOM5"},          {"Ctrl+End", "kEND5"},
    {"Up", "KEY_UP 259"},            {"Down", "KEY_DOWN 258"},
    {"Left", "KEY_LEFT 260"},        {"Right", "KEY_RIGHT 261"},
    {"Home", "KEY_HOME 262"},        {"End", "KEY_END 360"},
    {"PgUp", "KEY_PPAGE 339"},       {"PgDn", "KEY_NPAGE 338"},
    {"Ins", "KEY_IC 331"},           {"Del", "KEY_DC 330"},
    {"Tab", "char 0x09"},            {"Shift+Tab", "KEY_BTAB 353"},
    {"Backspace", "KEY_BACKSPACE 263"},
    {"Enter", "char 0x0a"},          // curses' nl() mode turns CR into LF
    {"Ctrl+a", "char 0x01"},         {"Ctrl+C", "char 0x03"},
    {"q", "char U+0071 'q'"},        {"é", "char U+00E9 'é'"},
    {"Esc", "Esc"},                  // again, after other keys
    {"F5", "KEY_F(5) 269"},
};

TEST_F(HarnessProbe, KeysArriveAsCursesDecodesThem) {
  int count = 0;
  for (const KeyCase& key : kKeysAsCursesSees) {
    SCOPED_TRACE(key.key);
    ASSERT_TRUE(term_.press(key.key));
    // The running number is part of the expected text. If curses split one key's bytes into
    // several keys, or dropped a key, the count would be off from there on, even where the decoded
    // name looked right.
    std::string expected = "key #" + std::to_string(++count) + ": " + key.decoded;
    // Waiting here before the next press keeps a lone Esc from being joined with the bytes of the
    // key that follows it.
    ASSERT_TRUE(term_.wait_text_at(kKeyRow, 0, expected));
  }
}

TEST_F(HarnessProbe, TypedTextArrivesInOrder) {
  ASSERT_TRUE(term_.type("xyz"));
  // Only the last key is named on the screen, so its number stands for the ones before it: three
  // typed characters make z key #3, and three more presses make b key #6.
  ASSERT_TRUE(term_.wait_text_at(kKeyRow, 0, "key #3: char U+007A 'z'"));
  ASSERT_TRUE(term_.press_keys({"a", "Down", "b"}));
  ASSERT_TRUE(term_.wait_text_at(kKeyRow, 0, "key #6: char U+0062 'b'"));
}

TEST_F(HarnessProbe, UnknownKeyNameFailsWithoutSending) {
  testing::AssertionResult sent = term_.press("Ctrl+Enter");
  EXPECT_FALSE(sent);
  EXPECT_NE(std::string(sent.message()).find("unknown key name \"Ctrl+Enter\""), std::string::npos);
  // The next key is reported as #1, which shows that the refused name put no bytes into the
  // probe's input.
  ASSERT_TRUE(term_.press("q"));
  ASSERT_TRUE(term_.wait_text_at(kKeyRow, 0, "key #1: char U+0071 'q'"));
}

TEST_F(HarnessProbe, StableWaitsForABusyProgramAndItsTypedKeys) {
  // The probe spins for 600 ms without writing, then draws; the key typed meanwhile is read
  // after that. Quiet output alone would count as still long before either.
  ASSERT_TRUE(term_.press("B"));
  ASSERT_TRUE(term_.press("z"));
  // The two checks after this read the screen at once, without waiting, so they pass only if
  // wait_stable held on through the silent spin and the reading of z. B was key #1, which makes z
  // key #2.
  ASSERT_TRUE(term_.wait_stable());
  EXPECT_EQ(term_.text(kStatusRow, 0, 9), "busy done");
  EXPECT_EQ(term_.text(kKeyRow, 0, 23), "key #2: char U+007A 'z'");
}

TEST_F(HarnessProbe, CursorPositionAndVisibility) {
  ASSERT_TRUE(term_.wait_stable());
  Cursor at = term_.cursor();
  EXPECT_EQ(at.row, 20);
  EXPECT_EQ(at.col, 5);
  EXPECT_TRUE(at.visible);
  ASSERT_TRUE(term_.press("C"));
  // The key is handled by another process, so the cursor's state is polled rather than read once
  // after the press.
  ASSERT_TRUE(term_.wait_until([&] { return !term_.cursor().visible; }, "the cursor to hide"));
  ASSERT_TRUE(term_.press("C"));
  ASSERT_TRUE(term_.wait_until([&] { return term_.cursor().visible; }, "the cursor to show"));
}

TEST_F(HarnessProbe, TerminalAnswersACursorPositionQuery) {
  ASSERT_TRUE(term_.press("D"));
  // The terminal's report counts from 1, so 21;6 is the same place that the harness calls row 20,
  // column 5.
  ASSERT_TRUE(term_.wait_text_at(kStatusRow, 0, "cursor report: 21;6"));
}

TEST_F(HarnessProbe, WaitGoneSeesTextReplaced) {
  ASSERT_TRUE(term_.press("B"));
  ASSERT_TRUE(term_.wait_text("busy done"));
  // This result goes to the same row as "busy done" and so overwrites it, which is what the wait
  // below looks for.
  ASSERT_TRUE(term_.press("D"));
  ASSERT_TRUE(term_.wait_gone("busy done"));
  EXPECT_TRUE(term_.find("cursor report"));
}

TEST_F(HarnessProbe, FailedWaitShowsTheScreen) {
  // The probe shows "file: (none)" at this place, so the start of the text matches and the wait
  // still has to run out.
  testing::AssertionResult waited = term_.wait_text_at(5, 2, "file: something", Millis(300));
  ASSERT_FALSE(waited);
  std::string message = waited.message();
  // The message gives the timeout after scaling, so the expected number is computed the same way
  // instead of being written as 300.
  EXPECT_NE(message.find("timed out after " + std::to_string(scaled_timeout(Millis(300)).count()) +
                         " ms waiting for \"file: something\" at row 5, column 2"),
            std::string::npos) << message;
  EXPECT_NE(message.find(" 1 |╔═══"), std::string::npos) << message;
  EXPECT_NE(message.find(" 5 |║ file: (none)"), std::string::npos) << message;
  EXPECT_NE(message.find("cursor at row 20, column 5 (shown)"), std::string::npos) << message;
  // The attribute values must appear in the message too: 1E is the window colour and 0F the
  // title's.
  EXPECT_NE(message.find("=1E"), std::string::npos) << message;
  EXPECT_NE(message.find("=0F"), std::string::npos) << message;
}

TEST_F(HarnessProbe, StableWaitFailsOnAProgramThatNeverSettles) {
  ASSERT_TRUE(term_.press("W"));  // spins for ever
  testing::AssertionResult waited = term_.wait_stable(kQuiet, Millis(1000));
  ASSERT_FALSE(waited);
  // The wording matters: the wait has to fail because the program is still running, not because
  // output kept coming.
  EXPECT_NE(std::string(waited.message()).find("kept running"), std::string::npos)
      << waited.message();
}

}  // namespace
}  // namespace e2e
