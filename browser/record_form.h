// Record screens declared as tables: a form is a list of labels and fields with their rows
// and columns, a list is a row of column headings over one line of fields. One painter
// function walks each kind, so a screen's painter is its frame and its table.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "core/frame.h"
#include "dbase/dbase.h"

namespace browser {

// One row of a form: a label and, where the row has one, an entry field on a table field or
// on a program variable that lives for the run.
struct FormItem {
  int row;
  const char* label;             // nullptr: none
  int label_col = 1;
  dbase::FieldHandle* field = nullptr;  // the global handle; nullptr for a label alone
  int field_col = 0;
  const char* message = nullptr;  // shown on row 24 while the field is edited
  double* amount = nullptr;       // instead of a field: an amount, 8 wide with 2 decimals
  std::int16_t* flag = nullptr;   // instead of a field: a yes/no flag, one character T or F
};

// One column of a list: its heading on window row 1 and its field on the browse line.
struct ListColumn {
  const char* heading;
  int heading_col;
  dbase::FieldHandle* field;
  int field_col;
  int width = 0;  // display width; 0: the field's own
};

// Draws the frame, the labels and the fields (in the order of the table, which is the
// order the cursor visits them), sets the fields to survive reads and returns the window.
// The items may come in several tables, walked one after the other.
int paint_form(const core::Frame& frame, std::initializer_list<std::span<const FormItem>> parts);
// The same for a browse screen: headings on row 1, fields on row -1 for the facility to
// place on each line.
int paint_list(const core::Frame& frame, std::span<const ListColumn> columns);

}  // namespace browser
