// Private to browser/: how a field's value becomes its edit text and template, and how the
// edit text becomes the value again. Pure: no terminal, no window.
#pragma once

#include <string>
#include <string_view>

#include "browser/field_model.h"

namespace browser::detail {

// A template holds one character per position of the edit text; kFree marks a position
// that admits anything (no picture, or past the picture's end).
constexpr char kFree = '\0';

// True for the picture characters that stand for a typed character; every other character
// of a template (kFree aside) is a literal, shown and copied, and skipped by the cursor.
bool is_picture_char(char c);
inline bool is_literal(char c) { return c != kFree && !is_picture_char(c); }

// The field's value as shown: exactly field.length characters.
std::string shown_text(const EntryField& field);

// The template a read edits the field with (field.length characters).
std::string edit_template(const EntryField& field);

// Where the decimal point stands in the edit text of an N or d field with decimals, or -1.
int point_place(const EntryField& field);

// Stores the edit text into the field's data. For a date, `entry_text` and `entry_value`
// are the text and the stored CCYYMMDD the field held when the user entered it, and
// `current_year` decides the century of a two-digit year (date_of_text).
void store_text(const EntryField& field, std::string_view text, std::string_view entry_text,
                std::string_view entry_value, int current_year);

// The field's date value (8 characters; blanks for a blank date). Empty for other types.
std::string date_value(const EntryField& field);

// --- dates ---------------------------------------------------------------------------------
// The year ending in the two digits `yy` within current_year - 79 .. current_year + 20.
int year_of_two_digits(int yy, int current_year);

// The CCYYMMDD value of a date edit text read through `picture`: the digits under D, M, Y and
// C go to day, month, year and century; blanks among them become 0; a part the picture lacks
// is 01; letters under a run of more than two M name the month. A text with no digit is the
// blank date (8 blanks). Without C in the picture the century comes from the year window,
// unless the year digits are those of `entry_text`, where `entry_value` (a date) keeps its
// century; a text equal to `entry_text` gives `entry_value` itself.
std::string date_of_text(std::string_view text, std::string_view picture,
                         std::string_view entry_text, std::string_view entry_value,
                         int current_year);

// The CCYYMMDD value written into a picture: C, Y, M and D take the digits of their part
// (a run of more than two M the month's name, cut to the run); other characters stay. A
// blank value shows blanks in place of every picture character.
std::string date_through_picture(std::string_view ccyymmdd, std::string_view picture);

// Month 1-12 and day within the month (29 February only in leap years); a blank date (all
// blanks, or empty) is valid too.
bool date_valid(std::string_view ccyymmdd);

// --- numbers -------------------------------------------------------------------------------
// Leading blanks skipped, then an optional sign, digits, a point and digits; reading stops
// at the first character that cannot continue the number. Nothing read gives 0.
double number_of_text(std::string_view text);
// The same up to the point: a whole number, held within the range of long long.
long long whole_of_text(std::string_view text);

}  // namespace browser::detail
