// The pictures of docs/user-guide.md are the programs' screens as they are now: each picture
// captured again (guide_pictures.h) equals the text between its markers in the guide, and
// every marker of the guide names a picture there is. When a screen changes, `make guide`
// writes the pictures again.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/guide_pictures.h"

namespace e2e {
namespace {

// A file that cannot be opened gives an empty string. That holds no markers, so the tests then
// fail on missing pictures, not on a read error.
std::string guide_text() {
  std::ifstream in(VARNHOLT_SOURCE_DIR "/docs/user-guide.md", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class GuidePicture : public ::testing::TestWithParam<std::string> {};

// Each picture is a test of its own on a freshly made ledger, so one changed screen does not keep
// the others from being compared.
TEST_P(GuidePicture, IsWhatTheProgramShowsNow) {
  std::string error;
  const std::vector<GuideBlock> blocks = guide_blocks(guide_text(), &error);
  // On a malformed marker guide_blocks returns an empty list. Stopping here reports the marker
  // itself instead of a missing picture.
  ASSERT_EQ(error, "");
  const GuideBlock* block = nullptr;
  for (const GuideBlock& b : blocks)
    if (b.name == GetParam()) block = &b;
  ASSERT_NE(block, nullptr) << "docs/user-guide.md has no picture " << GetParam();
  std::string picture;
  ASSERT_TRUE(capture_guide_picture(GetParam(), &picture));
  EXPECT_EQ(block->text, picture) << "the program's screen is no longer the guide's picture; make guide "
                                     "writes it again";
}

INSTANTIATE_TEST_SUITE_P(Guide, GuidePicture, ::testing::ValuesIn(guide_picture_names()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // googletest takes only letters, digits and underscores in a
                           // parameter's name, so "main-menu" becomes "main_menu".
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(GuideMarkers, EveryMarkerOfTheGuideNamesAPicture) {
  std::string error;
  const std::vector<GuideBlock> blocks = guide_blocks(guide_text(), &error);
  ASSERT_EQ(error, "");
  const std::vector<std::string> names = guide_picture_names();
  // A picture standing twice passes the check of names below, but it makes this count too high.
  EXPECT_EQ(blocks.size(), names.size());
  for (const GuideBlock& b : blocks)
    EXPECT_NE(std::find(names.begin(), names.end(), b.name), names.end()) << b.name;
}

// The markers as the tool reads and writes them.
TEST(GuideMarkers, APictureIsReadAndReplacedBetweenItsMarkersOnly) {
  // Picture a holds one row and picture b has nothing between its fences, so b checks that an
  // empty text is accepted and can be filled.
  const std::string guide =
      "Text\n<!-- picture: a -->\n```text\nold a\n```\n<!-- end picture -->\nmiddle\n"
      "<!-- picture: b -->\n```text\n```\n<!-- end picture -->\nend\n";
  std::string error;
  const std::vector<GuideBlock> blocks = guide_blocks(guide, &error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].name, "a");
  EXPECT_EQ(blocks[0].text, "old a\n");
  EXPECT_EQ(blocks[1].text, "");
  EXPECT_EQ(with_picture(guide, "b", "new b\n"),
            "Text\n<!-- picture: a -->\n```text\nold a\n```\n<!-- end picture -->\nmiddle\n"
            "<!-- picture: b -->\n```text\nnew b\n```\n<!-- end picture -->\nend\n");
  EXPECT_EQ(with_picture(guide, "c", "x\n"), guide);
  // In the last row the start marker lacks its " -->". The search then finds the one of the end
  // marker, which lies beyond the first line's end, and that is what gives the error.
  const struct {
    const char* text;
    const char* error;
  } broken[] = {
      {"<!-- picture: a -->\nno fence\n<!-- end picture -->\n", "the picture a is not a ```text block between its two markers"},
      {"<!-- picture: a -->\n```text\nx\n```\n", "the picture a is not a ```text block between its two markers"},
      {"<!-- picture: a\n```text\n```\n<!-- end picture -->\n", "a picture's start marker is not a line of its own"},
  };
  for (const auto& c : broken) {
    EXPECT_TRUE(guide_blocks(c.text, &error).empty()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace e2e
