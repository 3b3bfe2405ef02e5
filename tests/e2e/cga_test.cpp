// The reading of terminal colours back into CGA attribute bytes.
#include "tests/e2e/cga.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

TermColour indexed(int index) { return {TermColour::Kind::kIndexed, index}; }
constexpr TermColour kDefault{TermColour::Kind::kDefault, 0};

TEST(HarnessCgaColours, CursesAndCgaOrdersAreInverse) {
  // CGA: black blue green cyan red magenta brown grey; curses: black red green yellow blue
  // magenta cyan white.
  const int kCursesForCga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int cga = 0; cga < 8; ++cga) {
    EXPECT_EQ(curses_of_cga(cga), kCursesForCga[cga]) << cga;
    EXPECT_EQ(curses_of_cga(cga + 8), kCursesForCga[cga]) << "bright " << cga;
    EXPECT_EQ(cga_of_curses(kCursesForCga[cga]), cga) << cga;
  }
  EXPECT_EQ(cga_of_curses(8), -1);
  EXPECT_EQ(cga_of_curses(-1), -1);
  EXPECT_EQ(curses_of_cga(16), -1);
}

struct AttrCase {
  const char* what;
  CellPen pen;
  int attr;
};

const AttrCase kAttrCases[] = {
    {"default colours", {kDefault, kDefault}, 0x07},
    {"explicit grey on black", {indexed(7), indexed(0)}, 0x07},
    {"bold yellow on blue", {indexed(3), indexed(4), true}, 0x1E},
    {"brown on blue", {indexed(3), indexed(4)}, 0x16},
    {"bold white on black", {indexed(7), indexed(0), true}, 0x0F},
    {"bold yellow on black", {indexed(3), kDefault, true}, 0x0E},
    {"black on white", {indexed(0), indexed(7)}, 0x70},
    {"reverse of grey on black", {indexed(7), indexed(0), false, false, true}, 0x70},
    {"reverse of default colours", {kDefault, kDefault, false, false, true}, 0x70},
    {"blinking grey on black", {indexed(7), indexed(0), false, true}, 0x87},
    {"bright index for bold text", {indexed(11), indexed(4)}, 0x1E},
    {"bright white index", {indexed(15), indexed(0)}, 0x0F},
    {"red on cyan", {indexed(1), indexed(6)}, 0x34},
    {"green on magenta", {indexed(2), indexed(5)}, 0x52},
    {"bright background", {indexed(7), indexed(12)}, 0x97},
    {"256-colour index", {indexed(100), indexed(0)}, kUnmappedAttr},
    {"rgb background", {indexed(7), {TermColour::Kind::kRgb, 0}}, kUnmappedAttr},
};

TEST(HarnessCgaAttr, ReadsTheByteTheProgramDrew) {
  for (const AttrCase& test : kAttrCases) {
    EXPECT_EQ(cga_attr(test.pen), test.attr) << test.what;
  }
}

TEST(HarnessCgaAttr, EveryByteSurvivesTheProgramsMapping) {
  // Draw each attribute byte the way the program does (curses colours, bold, blink) and read it
  // back: the harness must give the same byte for all 256.
  for (int attr = 0; attr < 256; ++attr) {
    CellPen pen{indexed(curses_of_cga(attr & 0x0F)), indexed(curses_of_cga((attr >> 4) & 7)),
                (attr & 0x08) != 0, (attr & 0x80) != 0};
    EXPECT_EQ(cga_attr(pen), attr) << std::hex << attr;
  }
}

}  // namespace
}  // namespace e2e
