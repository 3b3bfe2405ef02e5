// The printer stream: files appended to, commands fed, and every way it can fail kept with
// its reason; and the console's translation of report bytes for the terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/console.h"
#include "platform/printer.h"
#include "tests/dbase/scratch_dir.h"

namespace platform {
namespace {

// Binary mode keeps CR LF pairs as they are, so the comparisons are byte for byte. A file that
// cannot be opened reads as an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PrinterTest : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so a destination set in one test would still be
  // there in the next. TearDown runs even when an ASSERT ends the test early.
  void TearDown() override { unsetenv("VARNHOLT_PRINTER"); }
  testing_support::ScratchDir dir;
};

TEST_F(PrinterTest, TheDestinationComesFromTheSetting) {
  unsetenv("VARNHOLT_PRINTER");
  EXPECT_EQ(PrinterStream::configured_destination(), "PRN.TXT");
  // A variable that is set but empty counts the same as one that is not set.
  setenv("VARNHOLT_PRINTER", "", 1);
  EXPECT_EQ(PrinterStream::configured_destination(), "PRN.TXT");
  setenv("VARNHOLT_PRINTER", "/dev/usb/lp0", 1);
  EXPECT_EQ(PrinterStream::configured_destination(), "/dev/usb/lp0");
  setenv("VARNHOLT_PRINTER", "|lp -o raw", 1);
  EXPECT_EQ(PrinterStream::configured_destination(), "|lp -o raw");
}

TEST_F(PrinterTest, AFileIsAppendedToByteForByte) {
  std::string all;
  // All 256 byte values, so that a NUL, a CR or LF, or a byte above 0x7F that was dropped or
  // translated would show in the comparison.
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the printer stream opens it.
    std::ofstream("PRN.TXT", std::ios::binary) << "earlier\r\n";
  }
  // Two separate streams write to the same file: 9 bytes of earlier text and twice 256 make 521.
  // An open that truncated would leave only the last 256.
  for (int run = 0; run < 2; ++run) {
    PrinterStream p;
    ASSERT_TRUE(p.open());
    EXPECT_EQ(p.destination(), "PRN.TXT");
    EXPECT_TRUE(p.write(all.data(), all.size()));
    EXPECT_TRUE(p.close());
  }
  EXPECT_EQ(slurp("PRN.TXT"), "earlier\r\n" + all + all);
}

TEST_F(PrinterTest, ACommandGetsTheBytesOnItsInput) {
  const std::string out = dir.file("piped.txt");
  PrinterStream p;
  // Only cat's copy goes to the file; the two echoes write to the command's own output and error
  // output, and must not turn the close into a failure. The file is read straight after close(),
  // so close() has to wait until the command has ended.
  ASSERT_TRUE(p.open("|cat > '" + out + "'; echo noise; echo more noise >&2"));
  const std::string bytes = "a\r\nb\fc\x1b[0m\x9c";
  EXPECT_TRUE(p.write(bytes.data(), bytes.size()));
  EXPECT_TRUE(p.close()) << p.reason();
  EXPECT_EQ(slurp(out), bytes);
}

TEST_F(PrinterTest, FailuresAreKeptWithTheirReason) {
  struct Case {
    const char* destination;
    bool opens;
    const char* reason;  // what the reason starts with
  };
  // One MiB is more than a pipe holds by default on Linux, so a command that ends without reading
  // cannot have the whole text left waiting in its pipe.
  const std::string big(1 << 20, 'x');
  const Case kCases[] = {
      {"/nonexistent-folder/PRN.TXT", false, "No such file or directory"},
      {"/", false, "Is a directory"},
      {"|", false, "no command after the |"},
      {"|   ", false, "no command after the |"},
      {"/dev/full", true, "No space left on device"},
      {"|exit 3", true, "the command ended with status 3"},
      {"|no-such-command-anywhere", true, "the command ended with status 127"},
      {"|kill -9 $$", true, ""},  // a pipe whose reader is gone, or the command killed
      {"|true", true, ""},        // the command ends without reading: no SIGPIPE for us
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.destination);
    PrinterStream p;
    EXPECT_EQ(p.open(c.destination), c.opens) << p.reason();
    EXPECT_EQ(p.destination(), c.destination);
    // The result is not checked here, because only the state after close() is the same for each
    // row. The rows that do not open skip the write, yet close() must report failure for them too.
    if (c.opens) p.write(big.data(), big.size());
    EXPECT_FALSE(p.close());
    EXPECT_TRUE(p.failed());
    // rfind with position 0 looks only at the start of the reason, so 0 means it begins with the
    // expected text. An empty expected text matches any reason; the next check then still demands
    // that there is one.
    EXPECT_EQ(p.reason().rfind(c.reason, 0), 0u) << p.reason();
    EXPECT_FALSE(p.reason().empty());
  }
}

TEST_F(PrinterTest, AfterAFailureNothingMoreIsWritten) {
  PrinterStream p;
  ASSERT_TRUE(p.open("/dev/full"));
  const std::string bytes(100000, 'y');
  EXPECT_FALSE(p.write(bytes.data(), bytes.size()));
  // One byte after the failed write is refused as well, and the reason stays that of the first
  // failure.
  EXPECT_FALSE(p.write("z", 1));
  EXPECT_EQ(p.reason(), "No space left on device");
  EXPECT_FALSE(p.close());
}

TEST_F(PrinterTest, TheProgramsOwnSigpipeHandlingIsPutBack) {
  struct sigaction before {};
  // With a null new action, sigaction only reads the current handling and changes nothing.
  sigaction(SIGPIPE, nullptr, &before);
  {
    PrinterStream p;
    ASSERT_TRUE(p.open("|cat > /dev/null"));
    struct sigaction during {};
    sigaction(SIGPIPE, nullptr, &during);
    // While the command's pipe is open SIGPIPE is ignored, so writing to a command that has ended
    // gives an error instead of ending the process.
    EXPECT_EQ(during.sa_handler, SIG_IGN);
    EXPECT_TRUE(p.close());
  }
  struct sigaction after {};
  sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(ConsoleBytes, ReportBytesAsTheTerminalShowsThem) {
  EXPECT_EQ(console_bytes("\r\n Totals  12.50\f", true), "\r\n Totals  12.50\f");
  // The literal is split after \x9c because a hex escape takes every hex digit that follows, and
  // the 5 would become part of it. The escape byte comes out as an arrow, so "[2J" is plain text
  // and clears nothing.
  EXPECT_EQ(console_bytes("\x9c" "5 \x01\x1b[2J\x7f", true), "£5 ☺←[2J⌂");
  EXPECT_EQ(console_bytes("\x9c" "5 \x01\x1b[2J\x7f", false), "?5 ??[2J?");
  // The length is given because a string built from the bare literal would stop at the NUL, which
  // is shown as a blank.
  EXPECT_EQ(console_bytes(std::string("a\0b", 3), true), "a b");
}

// A text's own CR, LF and FF show as characters as every other control byte does; the other
// bytes as console_bytes shows them.
TEST(ConsoleBytes, ATextKeepsItsLineEndsAndFormFeedsAsCharacters) {
  struct Case {
    const char* text;
    bool utf8;
    const char* shown;
  };
  // In the fourth row eight bytes give eight characters, one each. Without UTF-8 each control byte
  // becomes one question mark, so the text keeps its length.
  const Case kCases[] = {
      {"AB\rCD", true, "AB♪CD"},
      {"AB\nCD", true, "AB◙CD"},
      {"AB\fCD", true, "AB♀CD"},
      {"\r\n\f\x1b\x07\t\x08\x9c", true, "♪◙♀←•○◘£"},
      {"AB\r\n\fCD", false, "AB???CD"},
      {"Joinery work", true, "Joinery work"},
  };
  for (const Case& c : kCases) EXPECT_EQ(console_text_bytes(c.text, c.utf8), c.shown) << c.text;
}

}  // namespace
}  // namespace platform
