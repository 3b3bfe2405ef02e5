// Key sequences for the entry-field tests: typed text and named keys in one list,
// {"12", kKeyHome, "3"}.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "browser/field_model.h"
#include "browser/form_reader.h"
#include "platform/keys.h"

namespace browser::testing {

struct KeyItem {
  KeyItem(const char* text) : text(text) {}
  KeyItem(int key) : key(key) {}
  std::string_view text;
  int key = 0;
};

inline std::vector<int> key_list(std::initializer_list<KeyItem> items) {
  std::vector<int> keys;
  for (const KeyItem& item : items) {
    if (item.key) keys.push_back(item.key);
    for (char c : item.text) keys.push_back(static_cast<unsigned char>(c));
  }
  return keys;
}

// What a read left after its keys.
struct ReadOutcome {
  int result = -1;         // the key that ended the read, -1 if it did not end
  int bells = 0;
  int illegal_dates = 0;   // " Illegal Date: " boxes shown
  int field = 0;           // the field being edited when the keys ran out
  std::string text;        // its edit text then
};

// Runs a read of `fields` on the keys, answering every " Illegal Date: " box.
inline ReadOutcome run_read(std::vector<detail::EntryField>* fields, const std::vector<int>& keys,
                            bool* insert, int current_year = 2026) {
  detail::FormReader reader(fields, insert, current_year);
  ReadOutcome out;
  auto note = [&](const detail::ReadStep& step) {
    out.bells += step.bell;
    if (step.illegal_date) {
      ++out.illegal_dates;
      reader.resume_after_illegal_date();
    }
  };
  note(reader.begin());
  for (int key : keys) {
    if (reader.done()) break;
    note(reader.feed(key));
  }
  if (reader.done()) {
    out.result = reader.result();
  } else {
    out.field = reader.field_index();
    out.text = reader.editor().text();
  }
  return out;
}

}  // namespace browser::testing
