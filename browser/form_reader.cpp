/*
 * Runs one editor at a time over the fields: a key goes to the editor, and a result that leaves
 * the field stores its text, checks a date and either enters another field or ends the read. begin
 * has to come before feed, because entering a field creates the editor. The text and value
 * captured on entry are handed to the store on leaving.
 */
#include "browser/form_reader.h"

#include <algorithm>

#include "browser/field_text.h"
#include "platform/keys.h"

namespace browser::detail {

FormReader::FormReader(std::vector<EntryField>* fields, bool* insert, int current_year)
    : fields_(fields), insert_(insert), current_year_(current_year) {}

ReadStep FormReader::begin() {
  ReadStep step;
  if (fields_->empty()) {
    done_ = true;
    result_ = 0;
    step.done = true;
    return step;
  }
  enter(0, &step);
  settle(&step);
  return step;
}

void FormReader::enter(int index, ReadStep* step) {
  index_ = index;
  const EntryField& f = field();
  EditorKind kind;
  kind.date = f.type == FieldType::kDate;
  kind.month_letters =
      kind.date && std::count(f.picture.begin(), f.picture.end(), 'M') > 2;
  kind.point = point_place(f);
  entry_text_ = shown_text(f);
  entry_value_ = date_value(f);
  editor_.emplace(entry_text_, edit_template(f), kind);
  step->entered = true;
}

void FormReader::settle(ReadStep* step) {
  // Leaving forward enters the next field, which may need settling too, hence the loop. An illegal
  // date keeps the same editor, so without that test the loop could leave the same field
  // endlessly.
  while (!done_ && !step->illegal_date && editor_->settle())
    leave(EditResult::kForward, platform::kKeyEnter, step);
}

void FormReader::leave(EditResult how, int key, ReadStep* step) {
  const EntryField& f = field();
  store_text(f, editor_->text(), entry_text_, entry_value_, current_year_);
  // Esc and Ctrl+Q skip the date test, so a bad date cannot hold the user in the field.
  const bool checked = key != platform::kKeyEsc && key != platform::kKeyCtrlQ;
  if (checked && f.type == FieldType::kDate && !date_valid(date_value(f))) {
    step->illegal_date = true;
    return;
  }
  step->reshow.push_back(index_);
  const int last = static_cast<int>(fields_->size()) - 1;
  switch (how) {
    case EditResult::kForward:
      // With three fields, last is 2: forward from 1 enters 2, forward from 2 ends the read.
      if (index_ < last) {
        enter(index_ + 1, step);
        return;
      }
      break;
    case EditResult::kBackward: enter(std::max(0, index_ - 1), step); return;
    case EditResult::kFirst: enter(0, step); return;
    case EditResult::kLast: enter(last, step); return;
    default: break;
  }
  done_ = true;
  result_ = key;
  step->done = true;
}

ReadStep FormReader::feed(int key) {
  ReadStep step;
  if (done_) {
    step.done = true;
    return step;
  }
  const EditResult r = editor_->key(key, insert_);
  if (r == EditResult::kBell) {
    step.bell = true;
    return step;
  }
  if (r != EditResult::kStay) leave(r, key, &step);
  settle(&step);
  return step;
}

void FormReader::resume_after_illegal_date() {
  editor_->set_cursor(0);
  editor_->settle();
}

}  // namespace browser::detail
