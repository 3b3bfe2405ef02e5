// Private to browser/: one entry field and the field lists of the windows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbase/dbase.h"

namespace browser::detail {

// The entry type: C text, N number, D date, L logical, d double, i 16-bit, l 32-bit.
enum class FieldType : char {
  kText = 'C',
  kNumber = 'N',
  kDate = 'D',
  kLogical = 'L',
  kDouble = 'd',
  kShort = 'i',
  kLong = 'l',
};

struct EntryField {
  int row = 0;
  int col = 0;
  FieldType type = FieldType::kText;
  dbase::FieldHandle table;  // valid when the field is on the table's record buffer
  void* variable = nullptr;  // otherwise the program variable
  int length = 0;            // characters edited
  int width = 0;             // columns shown
  int decimals = 0;
  bool decimals_given = false;
  std::string picture;
  std::string message;
  int colour = 0x70;

  // The characters a C, N or D field edits in place: the record buffer's bytes, or the text
  // variable. nullptr for the other types, or for a table field that no longer resolves.
  char* bytes() const;
};

struct WindowFields {
  int window = -1;
  std::vector<EntryField> fields;
  bool survive = false;
  int field_colour = 0x70;
  int message_colour = 0x0E;
};

// The list of window w (-1: current window), created empty when `create`; nullptr when w
// names no window (or has no list and create is false). Lists of windows that have been
// closed are dropped on the way.
WindowFields* fields_of(int w, bool create);
void drop_fields(int w);

// The insert mode shared by every read.
bool* insert_mode_flag();

// Where the read takes its keys: platform::read_key unless replaced (nullptr restores it).
// Screen tests replace it to look at the screen each time the read waits for a key.
using KeySource = std::function<int()>;
void set_key_source(KeySource source);
int next_key();

}  // namespace browser::detail
