// dBASE key expressions: parsed once from the text stored in an index file, then evaluated
// for any record buffer of the table.
//
// Supported: field names, string literals in quotes, numbers, `+` joining texts (and adding
// numbers), and the functions STR(), DTOS(), UPPER(), SUBSTR(), VAL(), DATE() and TIME().
// Anything else is a parse error with a code 500..595 (see error.h). The source is bounded
// in length and nesting depth; it is only ever evaluated, never executed in any other way.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "dbase/record_layout.h"

namespace dbase {

struct Value {
  enum Type { kCharacter, kNumeric, kDate, kLogical } type = kCharacter;
  std::string text;     // kCharacter
  double number = 0;    // kNumeric; kDate as a day number (0 for a blank date)
};

class Expression {
 public:
  static constexpr std::size_t kMaxSource = 255;
  static constexpr int kMaxDepth = 32;

  // Parses source against layout. On failure returns nullptr and sets *error to the code;
  // nothing is reported (the caller reports, with the file name).
  static std::unique_ptr<Expression> parse(std::string_view source, const RecordLayout& layout,
                                           int* error);
  virtual ~Expression() = default;

  // The result type and, for a text, its fixed length (8 for numbers and dates).
  virtual Value::Type type() const = 0;
  virtual int length() const = 0;

  // Evaluates for record (deletion flag byte first, layout.record_length bytes).
  // Returns 0, or a negative value with *error set to the code.
  virtual int evaluate(const char* record, Value& out, int* error) const = 0;
  const std::string& source() const { return source_; }

 protected:
  std::string source_;
};

}  // namespace dbase
