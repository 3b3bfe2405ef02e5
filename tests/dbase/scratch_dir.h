// A fresh folder for one test, made the current directory while the test runs (the table
// library works in the current directory), removed with its files afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace testing_support {

class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/varnholt-test-XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "";
    char* cwd = getcwd(nullptr, 0);
    previous_ = cwd ? cwd : "/";
    std::free(cwd);
    if (!path_.empty() && chdir(path_.c_str()) != 0) path_.clear();
  }
  ~ScratchDir() {
    if (chdir(previous_.c_str()) != 0) return;
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_, previous_;
};

// The names of the files in a folder (the current one by default), in order.
inline std::set<std::string> folder_files(const std::string& dir = ".") {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace testing_support
