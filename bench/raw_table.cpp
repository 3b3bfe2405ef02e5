/*
 * Takes a .DBF apart with positioned reads and plain arithmetic. read_raw_layout fills a RawTable
 * from the header, and read_raw_records relies on its header and record lengths to find rows. The
 * number parsers take a field's bytes bounded by width, with no terminator needed.
 */
#include "bench/raw_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace bench {
namespace {

// pread may return fewer bytes than asked, so the loop goes on from where it stopped; reaching the
// end of the file before n bytes counts as failure.
bool read_exactly(int fd, char* to, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, to, n, at);
    if (got <= 0) return false;
    to += got;
    n -= static_cast<std::size_t>(got);
    at += got;
  }
  return true;
}

}  // namespace

bool read_raw_layout(const std::string& path, RawTable& t) {
  t = RawTable{};
  t.path = path;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char head[32];
  bool ok = read_exactly(fd, reinterpret_cast<char*>(head), sizeof head, 0);
  if (ok) {
    t.records = head[4] | head[5] << 8 | head[6] << 16 | static_cast<long>(head[7]) << 24;
    t.header = head[8] | head[9] << 8;
    t.length = head[10] | head[11] << 8;
    int offset = 1;  // the deletion flag
    for (off_t at = 32; ok && at + 32 <= t.header; at += 32) {
      unsigned char d[32];
      ok = read_exactly(fd, reinterpret_cast<char*>(d), sizeof d, at);
      if (!ok || d[0] == 0x0D) break;
      // A character field's width takes two bytes, so 44 and 1 give 300; for other types the first
      // byte alone counts.
      const int width = d[11] == 'C' ? d[16] | d[17] << 8 : d[16];
      const char* name = reinterpret_cast<const char*>(d);
      t.fields[std::string(name, strnlen(name, 11))] = {offset, width};
      offset += width;
    }
  }
  ::close(fd);
  return ok && t.records > 0 && t.length > 0;
}

bool read_raw_records(const RawTable& t, int fd, long first, long n, char* to) {
  return read_exactly(fd, to, static_cast<std::size_t>(n * t.length), t.header + first * t.length);
}

long long raw_hundredths(const char* p, int width) {
  int i = 0;
  while (i < width && p[i] == ' ') ++i;
  const bool negative = i < width && p[i] == '-';
  if (negative) ++i;
  long long whole = 0, fraction = 0;
  for (; i < width && p[i] >= '0' && p[i] <= '9'; ++i) whole = whole * 10 + (p[i] - '0');
  int places = 0;
  if (i < width && p[i] == '.')
    for (++i; i < width && places < 2 && p[i] >= '0' && p[i] <= '9'; ++i, ++places) fraction = fraction * 10 + (p[i] - '0');
  // Missing places are filled with zeros: "12.5" leaves fraction at 5 after one place, which
  // becomes 50, so v is 1250.
  for (; places < 2; ++places) fraction *= 10;
  const long long v = whole * 100 + fraction;
  return negative ? -v : v;
}

long raw_whole_number(const char* p, int width) { return static_cast<long>(raw_hundredths(p, width) / 100); }

}  // namespace bench
