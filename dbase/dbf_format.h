// The dBASE III .DBF layout, written once. Internal to the table library.
//
// File header (32 bytes):
//   offset size meaning
//   0      1    version: 0x03 (0x83 with a memo file)
//   1      3    date of last update: year - 1900, month, day
//   4      4    record count, uint32 little-endian
//   8      2    header length in bytes (32 + 32 * fields + 1), uint16 LE
//   10     2    record length in bytes, deletion flag included, uint16 LE
//   12     2    reserved, zero
//   14     1    change flag: 1 while a record and its index entries are being changed, 0
//                otherwise (a copy that finds it set after a crash rebuilds the indexes it
//                opens on the table, then clears it)
//   15     17   reserved, zero
// Field descriptor (32 bytes each, after the file header):
//   0      11   field name, upper case, NUL-padded
//   11     1    type: 'C', 'N', 'F', 'D', 'L', 'M'
//   12     4    reserved (data address), zero
//   16     1    width
//   17     1    decimals
//   18     14   reserved, zero
// Then 0x0D ends the descriptors. Records follow at the header length, each record length
// bytes: the deletion flag ('*' marked for deletion; a blank or any other byte is live) and the
// fields' text. A 0x1A byte follows the last record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbase/record_layout.h"

namespace dbase::dbf {

constexpr int kHeaderSize = 32;
constexpr int kChangeFlag = 14;  // offset of the change flag
constexpr int kDescriptorSize = 32;
constexpr char kDescriptorEnd = 0x0D;
constexpr char kEndOfFile = 0x1A;
constexpr int kMaxRecordLength = 32767;
constexpr int kMaxFields = 1024;

inline std::uint32_t get32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline void put32(unsigned char* p, std::uint32_t v) {
  p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = (v >> 24) & 0xFF;
}
inline void put16(unsigned char* p, std::uint16_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }

struct Header {
  std::uint32_t record_count = 0;
  int header_length = 0;
  int record_length = 0;
  RecordLayout layout;
};

// Reasons a header is refused (the caller turns them into error codes).
// kShortFile: the header counts more records than the file holds.
enum class HeaderFault { kNone, kNotDatabase, kRecordTooLong, kShortFile };

// Decodes a header read from the start of a file of file_size bytes. bytes holds at least
// the whole header (header_length bytes) when the fault is kNone.
HeaderFault decode_header(const std::vector<unsigned char>& bytes, long long file_size, Header& out);
// How many bytes decode_header needs to see: the 32-byte header, then header_length.
int header_length_of(const unsigned char* first32);

// The full header bytes for a layout with record_count records, dated today.
std::vector<unsigned char> encode_header(const RecordLayout& layout, std::uint32_t record_count);
// The 7 bytes at offset 1..7 (the date of last update, then the record count), dated today
// by the file system's clock.
void encode_count(unsigned char out[7], std::uint32_t record_count);

}  // namespace dbase::dbf
