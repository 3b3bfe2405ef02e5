// A scratch folder for one screen test (the ledger folder a program runs in), and the paths of
// the programs under test and of the fixtures.
#pragma once

#include <string>
#include <string_view>

namespace e2e {

// Creates a fresh empty folder under $TMPDIR (or /tmp) and removes it, with everything in it,
// when destroyed. path() is empty if it could not be created.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(std::string_view name) const;

  // Copies `source` (a file) into the folder under `name` (its own file name when empty).
  // 0, or a negative errno on failure.
  [[nodiscard]] int copy_in(const std::string& source, std::string_view name = {}) const;
  // Copies every regular file of folder `source` into the folder. 0, or a negative errno.
  [[nodiscard]] int copy_all_from(const std::string& source) const;
  // Writes `content` to file `name` in the folder. 0, or a negative errno.
  [[nodiscard]] int write_file(std::string_view name, std::string_view content) const;
  // The whole content of file `name`; empty if it cannot be read.
  std::string read_file(std::string_view name) const;
  bool exists(std::string_view name) const;

 private:
  std::string path_;
};

// The programs the screen tests drive, in the build tree.
std::string varnholt_path();  // <build>/app/varnholt
std::string setup_path();     // <build>/tools/varnholt-setup
std::string probe_path();     // the harness's own curses probe
// <source>/tests/fixtures/<name>
std::string fixture_path(std::string_view name);

}  // namespace e2e
