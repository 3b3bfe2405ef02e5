// Table::check_format: what the opening takes on trust of a header and its records, held
// against the format (dbf_format.h). The opening accepts any header it can read records from;
// this check names what a sound table never has, so that a checker does not judge indexes
// against records read through a wrong header.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbase/dbf_format.h"
#include "dbase/error.h"
#include "dbase/table.h"

namespace dbase {
namespace {

std::string hex(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", c);
  return text;
}

bool name_byte(char c, bool first) {
  if (c >= 'A' && c <= 'Z') return true;
  return !first && ((c >= '0' && c <= '9') || c == '_');
}

// Why a field's name is none, or "".
std::string name_fault(const FieldInfo& f, int number) {
  const std::string which = "the name of its field " + std::to_string(number);
  for (std::size_t i = 0; i < f.name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(f.name[i]);
    if (c < 0x20 || c > 0x7E) return which + " holds the byte " + hex(c) + ", which no field name holds";
    if (!name_byte(f.name[i], i == 0)) return which + ", " + f.name + ", is not a field name";
  }
  return "";
}

// Why a field's width or decimals do not fit its type, or "". The decimals of a character
// field are the high byte of its width.
std::string shape_fault(const FieldInfo& f, const std::string& memo_file, bool memo_there) {
  const std::string field = "its field " + f.name;
  const auto fixed = [&](const char* kind, int width) -> std::string {
    if (f.width != width)
      return field + " is a " + kind + " field (type " + f.type + ") of width " + std::to_string(f.width) +
             ", where a " + kind + " field is " + std::to_string(width) + " wide";
    if (f.decimals != 0)
      return field + " is a " + kind + " field (type " + f.type + ") with " + std::to_string(f.decimals) +
             " decimals, where such a field has none";
    return "";
  };
  switch (f.type) {
    case 'L': return fixed("logical", 1);
    case 'D': return fixed("date", 8);
    case 'M':
      if (!memo_there)
        return field + " is a memo field (type M), but there is no memo file " + memo_file + " beside it";
      return fixed("memo", 10);
    case 'N':
    case 'F':
      if (f.decimals > 0 && f.decimals > f.width - 2)
        return field + " has " + std::to_string(f.decimals) + " decimals in a width of " + std::to_string(f.width);
      return "";
    default: return "";
  }
}

}  // namespace

int Table::check_format(std::string* why) {
  const int fields = static_cast<int>(layout_.fields.size());
  const int expected = dbf::kHeaderSize + dbf::kDescriptorSize * fields + 1;
  if (header_length_ != expected) {
    *why = "its header is " + std::to_string(header_length_) + " bytes long, where the header of its " +
           std::to_string(fields) + " fields is " + std::to_string(expected);
    return -1;
  }
  unsigned char end = 0;
  if (file_->read_at(expected - 1, &end, 1) != 1) {
    *why = "its header cannot be read";
    return -1;
  }
  if (end != static_cast<unsigned char>(dbf::kDescriptorEnd)) {
    *why = "the end of its field descriptors is not marked: byte " + std::to_string(expected - 1) + " is " + hex(end) +
           ", where " + hex(dbf::kDescriptorEnd) + " belongs";
    return -1;
  }
  const std::string memo = name_ + ".DBT";
  const std::string folder = path_.substr(0, path_.find_last_of('/') + 1);  // "" or ".../"
  const bool memo_there = file_system().exists(find_file_nocase(folder + memo));
  for (int i = 0; i < fields; ++i) {
    const FieldInfo& f = layout_.fields[i];
    std::string fault = name_fault(f, i + 1);
    for (int j = 0; fault.empty() && j < i; ++j)
      if (layout_.fields[j].name == f.name)
        fault = "its fields " + std::to_string(j + 1) + " and " + std::to_string(i + 1) + " are both named " + f.name;
    if (fault.empty()) fault = shape_fault(f, memo, memo_there);
    if (!fault.empty()) {
      *why = fault;
      return -1;
    }
  }
  // Every counted record's deletion flag: a blank, or '*' for one marked.
  std::vector<char> record(layout_.record_length);
  long wrong = 0, first = 0;
  unsigned char first_flag = 0;
  for (long r = 1; r <= count_; ++r) {
    if (read_record(r, record.data()) != 0) {
      *why = "record " + std::to_string(r) + " cannot be read";
      return -1;
    }
    if (record[0] == ' ' || record[0] == '*') continue;
    if (wrong++ == 0) first = r, first_flag = static_cast<unsigned char>(record[0]);
  }
  if (wrong == 1)
    *why = "record " + std::to_string(first) + " has the deletion flag " + hex(first_flag) +
           ", where a record has a blank or *";
  else if (wrong > 1)
    *why = std::to_string(wrong) + " records have a deletion flag that is neither a blank nor *, the first of them " +
           "record " + std::to_string(first) + " (" + hex(first_flag) + ")";
  return wrong == 0 ? 0 : -1;
}

}  // namespace dbase
