// The bytes of every file in the current directory, to show that a failed operation left the
// files exactly as they were.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace testing_support {

using Snapshot = std::map<std::string, std::string>;  // file name -> bytes

inline Snapshot snapshot() {
  Snapshot files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The names of the files that differ between two snapshots ("" when none), for a readable
// failure; new files are marked "(new)".
inline std::string changed_files(const Snapshot& a, const Snapshot& b) {
  std::string out;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) out += name + " ";
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) out += name + "(new) ";
  return out;
}

// Writes the snapshot back: the folder holds exactly those files with those bytes again.
inline void restore(const Snapshot& files) {
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (!files.count(entry.path().filename())) std::filesystem::remove_all(entry.path());
  for (const auto& [name, bytes] : files) std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace testing_support
