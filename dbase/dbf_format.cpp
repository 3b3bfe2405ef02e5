/*
 * Translates between the bytes at the start of a table file and a Header with its RecordLayout.
 * header_length_of tells from the first bytes how long the header is; decode_header needs that
 * many bytes, checks them and returns the first fault it meets. encode_header goes the other way,
 * with encode_count supplying the date and record count.
 */
#include "dbase/dbf_format.h"

#include <cstring>
#include <ctime>

#include "dbase/file_io.h"

namespace dbase::dbf {

int header_length_of(const unsigned char* first32) { return get16(first32 + 8); }

// A fault can leave out partly filled. The file length is checked last, so with kShortFile the
// whole layout is already there.
HeaderFault decode_header(const std::vector<unsigned char>& bytes, long long file_size, Header& out) {
  if (bytes.size() < static_cast<std::size_t>(kHeaderSize) || file_size < kHeaderSize + 1)
    return HeaderFault::kNotDatabase;
  const unsigned char* h = bytes.data();
  // Only the low three bits count, so 0x83 passes as well as 0x03.
  const int version = h[0] & 0x07;
  if (version != 0x03) return HeaderFault::kNotDatabase;
  out.record_count = get32(h + 4);
  out.header_length = get16(h + 8);
  out.record_length = get16(h + 10);
  if (out.header_length < kHeaderSize + kDescriptorSize + 1) return HeaderFault::kNotDatabase;
  // The loop below reads up to header_length, so that length must fit the bytes handed in as well
  // as the file.
  if (out.header_length > file_size || static_cast<std::size_t>(out.header_length) > bytes.size())
    return HeaderFault::kNotDatabase;
  if (out.record_length > kMaxRecordLength) return HeaderFault::kRecordTooLong;
  if (out.record_length < 2) return HeaderFault::kNotDatabase;

  out.layout = RecordLayout{};
  // Offset 0 of a record is its deletion flag. Fields of widths 10 and 8 start at 1 and 11, and
  // the final offset, 19, must equal the record length.
  int offset = 1;
  for (int pos = kHeaderSize; pos + kDescriptorSize <= out.header_length; pos += kDescriptorSize) {
    const unsigned char* d = h + pos;
    if (d[0] == kDescriptorEnd) break;
    if (static_cast<int>(out.layout.fields.size()) >= kMaxFields) return HeaderFault::kNotDatabase;
    FieldInfo f;
    // The bound of 11 stops the scan when a name fills its space without a null.
    f.name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
    for (char& c : f.name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    f.type = static_cast<char>(d[11]);
    f.width = d[16];
    f.decimals = d[17];
    // A width of 300 is stored as 44 and 1: 44 + 1 * 256.
    if (f.type == 'C') f.width = d[16] | (d[17] << 8), f.decimals = 0;  // long character fields
    if (f.name.empty() || f.width <= 0) return HeaderFault::kNotDatabase;
    if (std::strchr("CNFDLM", f.type) == nullptr) return HeaderFault::kNotDatabase;
    f.offset = offset;
    offset += f.width;
    if (offset > kMaxRecordLength + 1) return HeaderFault::kRecordTooLong;
    out.layout.fields.push_back(f);
  }
  if (out.layout.fields.empty()) return HeaderFault::kNotDatabase;
  if (offset != out.record_length) return HeaderFault::kNotDatabase;
  out.layout.record_length = out.record_length;
  // Widened before multiplying so a large count can't overflow. Bytes beyond the last record are
  // accepted.
  const long long need = out.header_length + static_cast<long long>(out.record_count) * out.record_length;
  if (need > file_size) return HeaderFault::kShortFile;
  return HeaderFault::kNone;
}

void encode_count(unsigned char out[7], std::uint32_t record_count) {
  const std::time_t now = file_system().now();
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900, so 2024 is stored as 124; tm_mon starts at 0, hence the 1 added
  // below.
  out[0] = static_cast<unsigned char>(tm.tm_year % 256);
  out[1] = static_cast<unsigned char>(tm.tm_mon + 1);
  out[2] = static_cast<unsigned char>(tm.tm_mday);
  put32(out + 3, record_count);
}

std::vector<unsigned char> encode_header(const RecordLayout& layout, std::uint32_t record_count) {
  const int n = static_cast<int>(layout.fields.size());
  const int header_length = kHeaderSize + kDescriptorSize * n + 1;
  std::vector<unsigned char> h(header_length, 0);
  h[0] = 0x03;
  encode_count(h.data() + 1, record_count);
  put16(h.data() + 8, static_cast<std::uint16_t>(header_length));
  put16(h.data() + 10, static_cast<std::uint16_t>(layout.record_length));
  for (int i = 0; i < n; ++i) {
    unsigned char* d = h.data() + kHeaderSize + kDescriptorSize * i;
    const FieldInfo& f = layout.fields[i];
    // Names are cut to 10 bytes; the vector's zero fill leaves the null after them.
    std::memcpy(d, f.name.data(), f.name.size() < 10 ? f.name.size() : 10);
    d[11] = static_cast<unsigned char>(f.type);
    d[16] = static_cast<unsigned char>(f.width & 0xFF);
    d[17] = static_cast<unsigned char>(f.type == 'C' ? (f.width >> 8) : f.decimals);
  }
  h[header_length - 1] = kDescriptorEnd;
  return h;
}

}  // namespace dbase::dbf
