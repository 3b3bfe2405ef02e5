// The shape of a table's record as the expression evaluator and the indexes see it.
#pragma once

#include <string>
#include <vector>

namespace dbase {

struct FieldInfo {
  std::string name;  // upper case, at most 10 characters
  char type;         // 'C', 'N', 'F', 'D', 'L' or 'M'
  int offset;        // from the start of the record; byte 0 is the deletion flag
  int width;
  int decimals;
};

struct RecordLayout {
  std::vector<FieldInfo> fields;
  int record_length = 1;  // deletion flag included

  // The field of that name (compared without regard to case, over at most 10 characters),
  // or nullptr.
  const FieldInfo* find(std::string_view name) const;
};

}  // namespace dbase
