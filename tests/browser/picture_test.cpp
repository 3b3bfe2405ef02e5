// The picture characters, typed into one text field: what each admits and how it is stored.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/field_model.h"
#include "key_script.h"

namespace browser::testing {
namespace {

using namespace platform;
using detail::EntryField;
using detail::FieldType;

EntryField text_field(char* buffer, int length, std::string picture) {
  EntryField f;
  f.type = FieldType::kText;
  f.variable = buffer;
  f.length = f.width = length;
  f.picture = std::move(picture);
  return f;
}

struct PictureCase {
  const char* picture;
  int length;
  std::vector<int> keys;
  const char* stored;  // the buffer after the read
  int bells;
};

TEST(Pictures, EachCharacterAdmitsItsOwnAndAFullFieldMovesOn) {
  // Every case ends with the field full (the read then ends with Enter by itself) or with
  // an explicit Enter.
  const PictureCase cases[] = {
      {"999", 3, key_list({"1a2-3"}), "123", 2},
      {"####", 4, key_list({"-1x +"}), "-1 +", 1},
      {"!!!", 3, key_list({"ab1"}), "AB1", 0},
      {"!!", 2, key_list({"\x84\x94"}), "\x8E\x99", 0},  // code page 437 umlauts
      {"AAA", 3, key_list({"a1B2c"}), "aBc", 2},
      {"NNN", 3, key_list({"a-1?Z"}), "a1Z", 2},
      {"XXX", 3, key_list({"a-1"}), "a-1", 0},
      {"L", 1, key_list({"xqy"}), "Y", 2},
      {"LL", 2, key_list({"tF"}), "TF", 0},
      {"YY", 2, key_list({"a1yn"}), "YN", 2},  // outside a date: yes or no
      {"99-99", 5, key_list({"1234"}), "12-34", 0},
      {"(99)", 4, key_list({"12"}), "(12)", 0},
      {"CDM", 3, key_list({"1aA ", kKeyEnter}), "   ", 4},  // outside a date: nothing
      {"", 3, key_list({"a-Z"}), "a-Z", 0},                // no picture: everything
      {"9", 3, key_list({"1a\xe1"}), "1a\xe1", 0},         // past the picture's end too
      // A character code page 437 lacks: the bell wherever it is typed; the pound sign and
      // the accented letters are stored as their code page bytes.
      {"", 4, key_list({"\x9c", kKeyForeignCharacter, "1\x82", kKeyForeignCharacter, "a"}), "\x9c" "1\x82" "a", 2},
      {"XX", 2, key_list({kKeyForeignCharacter, "\x9c\xa4"}), "\x9c\xa4", 1},
      {"!!", 2, key_list({kKeyForeignCharacter, "\x87\x81"}), "\x80\x9a", 1},
      {"99", 2, key_list({kKeyForeignCharacter, "12"}), "12", 1},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(std::string("picture \"") + c.picture + "\"");
    char buffer[16];
    std::memset(buffer, ' ', sizeof buffer);
    std::vector<EntryField> fields = {text_field(buffer, c.length, c.picture)};
    bool insert = false;
    const ReadOutcome out = run_read(&fields, c.keys, &insert);
    EXPECT_EQ(out.result, kKeyEnter);
    EXPECT_EQ(std::string(buffer, c.length), c.stored);
    EXPECT_EQ(out.bells, c.bells);
    EXPECT_EQ(buffer[c.length], ' ') << "nothing is written past the data length";
  }
}

TEST(Pictures, ExclamationTurnsAKeyIntoUpperCaseOnlyAtItsPosition) {
  char buffer[4] = "   ";
  std::vector<EntryField> fields = {text_field(buffer, 3, "!X!")};
  bool insert = false;
  run_read(&fields, key_list({"abc"}), &insert);
  EXPECT_EQ(std::string(buffer, 3), "AbC");
}

}  // namespace
}  // namespace browser::testing
