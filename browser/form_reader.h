// Private to browser/: the read of a window's fields as a state machine. It moves from
// field to field, stores each field's text into its data when the field is left, checks
// dates, and knows the key that ended the read. It draws nothing: the terminal side
// (field_read.cpp) feeds it keys and shows what it reports, and tests feed it key tables.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "browser/field_editor.h"
#include "browser/field_model.h"

namespace browser::detail {

// What the terminal side has to do after a key.
struct ReadStep {
  bool bell = false;          // the key was refused
  std::vector<int> reshow;    // fields left: show them again from their stored values
  bool entered = false;       // a field was entered: show its message
  bool illegal_date = false;  // show the " Illegal Date: " box with the editor's text
  bool done = false;          // the read has ended (result() says with which key)
};

class FormReader {
 public:
  // `fields` must outlive the reader; `insert` is the shared insert mode.
  FormReader(std::vector<EntryField>* fields, bool* insert, int current_year);

  // Enters the first field. With no fields the read is done at once with the key 0.
  ReadStep begin();
  // Handles one key of the field being edited.
  ReadStep feed(int key);
  // After the " Illegal Date: " box: the user stays in the field, from its first position.
  void resume_after_illegal_date();

  bool done() const { return done_; }
  int result() const { return result_; }
  int field_index() const { return index_; }
  const EntryField& field() const { return (*fields_)[index_]; }
  FieldEditor& editor() { return *editor_; }

 private:
  void enter(int index, ReadStep* step);
  // Settles the cursor; a field passed through by typing its last position is left forward.
  void settle(ReadStep* step);
  void leave(EditResult how, int key, ReadStep* step);

  std::vector<EntryField>* fields_;
  bool* insert_;
  int current_year_;
  int index_ = 0;
  std::optional<FieldEditor> editor_;
  std::string entry_text_;   // the field's text when it was entered
  std::string entry_value_;  // a date field's stored value when it was entered
  bool done_ = false;
  int result_ = 0;
};

}  // namespace browser::detail
