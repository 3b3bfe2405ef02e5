// The pictures of docs/user-guide.md: text captured from the real programs in the 25x80
// pseudo-terminal, on the demo ledger under the harness's fixed clock, so that the guide shows
// what a user sees. Each picture is a scene: a ledger as the set-up tool makes it (sometimes
// with a file taken away), a program started on it, keys pressed one by one with the screen
// settling after each, and the screen read back as text.
//
// In the guide a picture stands between two marker lines:
//   <!-- picture: main-menu -->
//   ```text
//   ...the screen, one row a line, trailing blanks and blank rows at the end cut...
//   ```
//   <!-- end picture -->
// `make guide` (the tool tests/e2e/guide/guide_pictures_main.cpp) writes every picture into the
// guide; guide_pictures_test.cpp checks that the guide's pictures are the programs' screens now.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {

// The names of every picture there is, in the guide's order.
std::vector<std::string> guide_picture_names();

// Captures the picture `name` (the text between the code fences, each row ending in "\n").
testing::AssertionResult capture_guide_picture(const std::string& name, std::string* picture);

// A picture as the guide holds it.
struct GuideBlock {
  std::string name;
  std::string text;  // between the fences
};
// Every picture of a guide's text, in order; *error says what is malformed (and the result
// is then empty).
std::vector<GuideBlock> guide_blocks(const std::string& guide, std::string* error);
// The guide's text with the picture `name` (wherever it stands) replaced by `text`.
std::string with_picture(const std::string& guide, const std::string& name, const std::string& text);

}  // namespace e2e
