// Small fixtures shared by the index tests: a scratch directory, record layouts with one key
// field, an error recorder, and an ordered model of (key, record number) entries.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dbase/error.h"
#include "dbase/index.h"
#include "dbase/numeric.h"
#include "dbase/record_layout.h"

namespace varnholt_test {

// A fresh directory under the build tree's temporary folder, removed with its contents.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "varnholt-ndx-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Records every report; restores the default handler when it goes.
class ErrorLog {
 public:
  struct Report {
    int code;
    std::vector<std::string> extra;
  };
  ErrorLog() {
    dbase::set_error_handler([this](int code, const std::vector<std::string>& extra) {
      reports_.push_back({code, extra});
    });
  }
  ~ErrorLog() { dbase::set_error_handler({}); }
  const std::vector<Report>& reports() const { return reports_; }
  int last_code() const { return reports_.empty() ? 0 : reports_.back().code; }
  std::string last_extra() const {
    return reports_.empty() || reports_.back().extra.empty() ? "" : reports_.back().extra[0];
  }
  void clear() { reports_.clear(); }

 private:
  std::vector<Report> reports_;
};

// A table record of one key field (after the deletion flag) plus a logical and a memo field.
inline dbase::RecordLayout one_field_layout(char type, int width, int decimals = 0) {
  dbase::RecordLayout l;
  l.fields.push_back({"KEYF", type, 1, width, decimals});
  l.fields.push_back({"FLAG", 'L', 1 + width, 1, 0});
  l.fields.push_back({"NOTES", 'M', 2 + width, 10, 0});
  l.record_length = 12 + width;
  return l;
}

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The order an index keeps, worked out independently of the index: text keys byte by byte,
// numeric and date keys as the doubles their 8 little-endian bytes hold.
inline double key_number(const std::string& k) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8 && i < static_cast<int>(k.size()); ++i)
    bits |= std::uint64_t(static_cast<unsigned char>(k[i])) << (8 * i);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
struct EntryLess {
  bool numeric;
  bool operator()(const dbase::Index::Entry& a, const dbase::Index::Entry& b) const {
    if (numeric) {
      const double x = key_number(a.key), y = key_number(b.key);
      if (x != y) return x < y;
    } else if (a.key != b.key) {
      return a.key < b.key;  // std::string compares as unsigned bytes
    }
    return a.recno < b.recno;
  }
};
using Model = std::set<dbase::Index::Entry, EntryLess>;

// Every entry by first/next, compared with the model; and by last/prev backwards.
inline void expect_same_order(dbase::Index& index, const Model& model) {
  std::vector<std::uint32_t> expected, forward, backward;
  for (const auto& e : model) expected.push_back(e.recno);
  for (long r = index.first(); r > 0; r = index.next()) forward.push_back(static_cast<std::uint32_t>(r));
  for (long r = index.last(); r > 0; r = index.prev()) backward.insert(backward.begin(), static_cast<std::uint32_t>(r));
  EXPECT_EQ(forward, expected);
  EXPECT_EQ(backward, expected);
  std::vector<dbase::Index::Entry> stored;
  ASSERT_EQ(index.entries(stored), 0);
  ASSERT_EQ(stored.size(), model.size());
  auto it = model.begin();
  for (std::size_t i = 0; i < stored.size(); ++i, ++it) {
    EXPECT_EQ(stored[i].key, it->key) << "entry " << i;
    EXPECT_EQ(stored[i].recno, it->recno) << "entry " << i;
  }
  std::vector<dbase::Index::Entry> visited;
  ASSERT_EQ(index.visit_entries([&](std::string_view key, std::uint32_t recno) {
    visited.push_back({std::string(key), recno});
    return true;
  }), 0);
  ASSERT_EQ(visited.size(), model.size());
  for (std::size_t i = 0; i < visited.size(); ++i) {
    EXPECT_EQ(visited[i].key, stored[i].key) << "visited entry " << i;
    EXPECT_EQ(visited[i].recno, stored[i].recno) << "visited entry " << i;
  }
  std::size_t until_false = 0;  // a visit that answers false is the last
  ASSERT_EQ(index.visit_entries([&](std::string_view, std::uint32_t) { return ++until_false < 2; }), 0);
  EXPECT_EQ(until_false, std::min<std::size_t>(2, model.size()));
  EXPECT_EQ(index.count_entries(), static_cast<long>(model.size()));
  std::string why;
  EXPECT_EQ(index.check(&why), static_cast<long>(model.size())) << why;
}

}  // namespace varnholt_test
