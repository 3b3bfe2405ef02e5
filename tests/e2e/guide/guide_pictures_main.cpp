// guide-pictures: writes the pictures of the user guide, captured from the real programs
// (tests/e2e/guide_pictures.h), into the guide between their markers.
//
//   guide-pictures GUIDE            every picture of GUIDE captured again and written in
//   guide-pictures --check GUIDE    only says which pictures differ (exit status 1 if any)
//
// A marker that names no picture is an error; a picture that the guide lacks is named.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "dbase/standard_descriptors.h"
#include "tests/e2e/guide_pictures.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: guide-pictures [--check] GUIDE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  dbase::open_standard_descriptors();  // no file opened may take descriptor 0, 1 or 2
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) return usage();
  const std::string path = argv[argc - 1];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "guide-pictures: cannot read %s\n", path.c_str());
    return 1;
  }
  std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  const std::vector<e2e::GuideBlock> blocks = e2e::guide_blocks(guide, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "guide-pictures: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  const std::vector<std::string> names = e2e::guide_picture_names();
  const std::set<std::string> known(names.begin(), names.end());
  std::set<std::string> in_guide;
  int status = 0;
  for (const e2e::GuideBlock& block : blocks) {
    in_guide.insert(block.name);
    if (!known.count(block.name)) {
      std::fprintf(stderr, "guide-pictures: %s names no picture there is: %s\n", path.c_str(), block.name.c_str());
      status = 1;
      continue;
    }
    std::string picture;
    const testing::AssertionResult captured = e2e::capture_guide_picture(block.name, &picture);
    if (!captured) {
      std::fprintf(stderr, "guide-pictures: %s\n", captured.message());
      status = 1;
      continue;
    }
    if (picture == block.text) continue;
    std::printf("%s: %s\n", block.name.c_str(), check ? "differs from the program's screen" : "written");
    if (check) status = 1;
    guide = e2e::with_picture(guide, block.name, picture);
  }
  for (const std::string& name : names)
    if (!in_guide.count(name)) std::printf("%s: not in %s\n", name.c_str(), path.c_str());
  if (!check) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << guide;
    if (!out) {
      std::fprintf(stderr, "guide-pictures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return status;
}
