// Any key sequence into a form of entry fields of every type: the editing rules keep the
// edit text at its length and the cursor on an editable position, store only within each
// field's data, and end the read only once.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "browser/field_model.h"
#include "browser/field_text.h"
#include "browser/form_reader.h"
#include "platform/keys.h"

namespace {

using browser::detail::EntryField;
using browser::detail::FieldType;

// Reached through input bytes 0xF0 to 0xFF, taken modulo the 15 entries: 0xF0 (240) gives Home,
// 0xFE (254) gives Alt-D, and 0xFF wraps round to Home again.
constexpr int kExtendedKeys[] = {
    platform::kKeyHome, platform::kKeyEnd,   platform::kKeyLeft,     platform::kKeyRight,
    platform::kKeyUp,   platform::kKeyDown,  platform::kKeyIns,      platform::kKeyDel,
    platform::kKeyPgUp, platform::kKeyPgDn,  platform::kKeyCtrlHome, platform::kKeyCtrlEnd,
    platform::kKeyShiftTab, platform::kKeyF1, platform::kKeyAltD,
};

// The variables of the form, each followed by guard bytes that must stay untouched.
struct Form {
  // The first number is the size of the data and the 4 is its guard. No array has room for a
  // terminating zero, so none may be read as a C string.
  char text[6 + 4];
  char picture_text[5 + 4];
  char date[8 + 4];
  char month_date[8 + 4];
  std::int16_t truth;
  double amount;
  std::int16_t small;
  std::int32_t large;
};

// The length is that of the edit text, which can differ from the size of the variable; width is
// set to the same value, so the whole text is in view.
EntryField field(FieldType type, void* data, int length, const char* picture, int decimals = 0) {
  EntryField f;
  f.type = type;
  f.variable = data;
  f.length = f.width = length;
  f.picture = picture;
  f.decimals = decimals;
  return f;
}

// Compares exactly four bytes, as no zero follows the guard.
void check_guard(const char* guard) {
  if (std::memcmp(guard, "####", 4) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Form form;
  // Gives the flag and the two integers a defined start; it must come before the copies, which it
  // would otherwise wipe out.
  std::memset(&form, 0, sizeof form);
  // The counts leave out each literal's closing zero: 6 data bytes and 4 guard bytes make 10 here.
  std::memcpy(form.text, "abc   ####", 10);
  std::memcpy(form.picture_text, "12-3 ####", 9);
  std::memcpy(form.date, "19260315####", 12);
  std::memcpy(form.month_date, "        ####", 12);
  form.amount = 117.5;
  // The second date is edited as 9 characters, "DD MMM YY", but stored as 8, so its guard begins
  // at byte 8 and a store of the edit text itself would hit it.
  std::vector<EntryField> fields = {
      field(FieldType::kText, form.text, 6, "!X9A"),
      field(FieldType::kText, form.picture_text, 5, "##-#L"),
      field(FieldType::kDate, form.date, 8, "DD/MM/YY"),
      field(FieldType::kDate, form.month_date, 9, "DD MMM YY"),
      field(FieldType::kLogical, &form.truth, 1, ""),
      field(FieldType::kDouble, &form.amount, 8, "", 2),
      field(FieldType::kShort, &form.small, 3, ""),
      field(FieldType::kLong, &form.large, 8, ""),
  };
  bool insert = false;
  browser::detail::FormReader reader(&fields, &insert, 2026);
  reader.begin();
  // Bytes left over once the read has ended are ignored, since a finished reader is fed no more
  // keys.
  for (std::size_t i = 0; i < size && !reader.done(); ++i) {
    int key = data[i];
    if (key >= 0xF0) key = kExtendedKeys[key % (sizeof kExtendedKeys / sizeof *kExtendedKeys)];
    const browser::detail::ReadStep step = reader.feed(key);
    // A refused date leaves the reader waiting for this call; making it lets the rest of the input
    // go on being typed.
    if (step.illegal_date) reader.resume_after_illegal_date();
    if (reader.done()) break;
    // Fetched anew after each key, because a key may have moved the reader to another field.
    const auto& ed = reader.editor();
    const EntryField& f = reader.field();
    if (ed.length() != f.length) std::abort();
    // Has to precede the template test below, which uses the cursor as an index.
    if (ed.cursor() < 0 || ed.cursor() >= ed.length()) std::abort();
    const std::string tmpl = browser::detail::edit_template(f);
    if (browser::detail::is_literal(tmpl[ed.cursor()])) std::abort();
  }
  // Checked once at the end, which is enough to catch a stray store by any earlier key unless it
  // wrote the same bytes. The offsets are the data sizes in Form.
  check_guard(form.text + 6);
  check_guard(form.picture_text + 5);
  check_guard(form.date + 8);
  check_guard(form.month_date + 8);
  return 0;
}
