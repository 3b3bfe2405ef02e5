// Key expressions: every function and operator on a fixed record, and every parse error code.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <random>
#include <string>

#include "dbase/error.h"
#include "dbase/expr.h"
#include "dbase/numeric.h"
#include "tests/dbase/faulty_fs.h"

namespace {

using dbase::Expression;
using dbase::Value;

// One column of the fixed test record. The content must be exactly width characters long: SetUp
// advances the next field's offset by the content, but tells the layout the width, so a mismatch
// would make a field read its neighbour's bytes.
struct Field {
  const char* name;
  char type;
  int width;
  int decimals;
  const char* content;
};

// The contents are padded as a table stores them: text to the right, numbers to the left. BLANKD
// and BLANKN are there for the blank date and the blank number, and NOTES for the one type that is
// refused in a key.
constexpr Field kFields[] = {
    {"NAME", 'C', 10, 0, "smith     "}, {"AMOUNT", 'N', 8, 2, "  123.46"},
    {"QTY", 'N', 3, 0, " 42"},          {"DATE", 'D', 8, 0, "20240229"},
    {"BLANKD", 'D', 8, 0, "        "},  {"PAID", 'L', 1, 0, "T"},
    {"NOTES", 'M', 10, 0, "         7"}, {"CODE", 'C', 3, 0, "ab1"},
    {"TEXTNUM", 'C', 6, 0, " -12.5"},   {"BLANKN", 'N', 5, 1, "     "},
};

// Holds one record and the layout that describes it. googletest builds a new fixture for each
// test, so a test may change layout_ without disturbing the others.
class Expressions : public ::testing::Test {
 protected:
  // Builds the record and its layout side by side: the size of record_ before a field is added is
  // that field's offset. NAME starts at 1, after the deletion flag, AMOUNT at 1 + 10 = 11 and QTY
  // at 11 + 8 = 19; the whole record comes to 63 bytes.
  void SetUp() override {
    record_ = " ";  // the deletion flag
    for (const Field& f : kFields) {
      layout_.fields.push_back({f.name, f.type, static_cast<int>(record_.size()), f.width, f.decimals});
      record_ += f.content;
    }
    layout_.record_length = static_cast<int>(record_.size());
  }

  // Parses and evaluates source; fails the test on a parse error.
  Value eval(const std::string& source, Value::Type* type = nullptr, int* length = nullptr) {
    // Starts at -1, so that the check for 0 below also proves that a successful parse sets the
    // code.
    int error = -1;
    auto e = Expression::parse(source, layout_, &error);
    EXPECT_NE(e, nullptr) << source << " error " << error;
    EXPECT_EQ(error, 0) << source;
    Value v;
    // The failed EXPECT above does not stop the test, so leave here before e is used; the caller
    // gets a default Value.
    if (!e) return v;
    EXPECT_EQ(e->source(), source);
    if (type) *type = e->type();
    if (length) *length = e->length();
    int code = -1;
    EXPECT_EQ(e->evaluate(record_.data(), v, &code), 0) << source;
    EXPECT_EQ(v.type, e->type()) << source;
    // The length is known from the parse, before a record is seen, so the evaluated text must fill
    // exactly that many characters, trailing blanks included.
    if (v.type == Value::kCharacter) {
      EXPECT_EQ(static_cast<int>(v.text.size()), e->length()) << source;
    }
    return v;
  }

  // Returns the code that parse stored. An expression that parses after all is reported here, with
  // its source, as well as by the caller's comparison of the code.
  int parse_error(const std::string& source) {
    int error = 0;
    auto e = Expression::parse(source, layout_, &error);
    EXPECT_EQ(e, nullptr) << source;
    return error;
  }

  // The fields with their offsets; parse looks names up here, and no record contents are needed
  // for that.
  dbase::RecordLayout layout_;
  // The raw bytes of the record, deletion flag first; evaluate gets only a pointer to them, so
  // they must be as long as layout_.record_length says.
  std::string record_;
};

// Each expected text also gives the expected length, so blanks count. STR(AMOUNT,6,1) rounds
// 123.46 to 123.5 and pads it on the left to six; SUBSTR counts from 1, so SUBSTR(NAME,9,5) finds
// only characters 9 and 10 of the ten, and a start at 11 gives an empty text of length 0.
TEST_F(Expressions, TextResults) {
  struct Case {
    const char* source;
    std::string text;
  } cases[] = {
      {"NAME", "smith     "},
      {"name", "smith     "},              // field names without regard to case
      {"  NAME  ", "smith     "},
      {"(NAME)", "smith     "},
      {"NAME+CODE", "smith     ab1"},
      {"'x'+NAME+\"y\"", "xsmith     y"},
      {"[br]+CODE", "brab1"},
      {"''+CODE", "ab1"},
      {"STR(AMOUNT)", "       123"},        // ten wide, no decimals
      {"STR(AMOUNT,8,2)", "  123.46"},
      {"STR(AMOUNT,6,1)", " 123.5"},
      {"STR(AMOUNT,2)", "**"},               // does not fit
      {"STR(QTY,3)", " 42"},
      {"STR(QTY,5,1)", " 42.0"},
      {"STR(BLANKN,4)", "   0"},             // a blank number reads as 0
      {"STR(AMOUNT+QTY,7,2)", " 165.46"},
      {"DTOS(DATE)", "20240229"},
      {"DTOS(DATE+1)", "20240301"},          // a date and a number of days
      {"DTOS(1+DATE)", "20240301"},
      {"DTOS(BLANKD)", "        "},
      {"DTOS(DATE+6660010000000000000000)", "        "},  // beyond any day (found by fuzzing)
      {"DTOS(DATE+VAL('-99999999999999999999'))", "        "},
      {"UPPER(NAME)", "SMITH     "},
      {"UPPER( CODE )+STR(QTY,3)", "AB1 42"},
      {"SUBSTR(NAME,2,3)", "mit"},
      {"SUBSTR(NAME,8)", "   "},             // to the end
      {"SUBSTR(NAME,9,5)", "  "},            // cut at the end
      {"SUBSTR(NAME,11)", ""},
      {"SUBS(NAME,1,2)", "sm"},              // a function name cut to four letters
      {"upper(substr(name,1,1))+code", "Sab1"},
      {"STR(VAL(TEXTNUM),6,1)", " -12.5"},
      {"DTOS(DATE)+UPPER(NAME)", "20240229SMITH     "},
  };
  for (const Case& c : cases) {
    Value::Type type;
    int length = 0;
    const Value v = eval(c.source, &type, &length);
    EXPECT_EQ(type, Value::kCharacter) << c.source;
    EXPECT_EQ(length, static_cast<int>(c.text.size())) << c.source;
    EXPECT_EQ(v.text, c.text) << c.source;
  }
}

// Dates are compared as day numbers, taken from date_to_day, so DATE+QTY is simply day + 42 and a
// blank date is 0. VAL of a text that starts with no number, such as ab1, gives 0.
TEST_F(Expressions, NumberDateAndLogicalResults) {
  const double day = static_cast<double>(dbase::date_to_day("20240229"));
  struct Case {
    const char* source;
    Value::Type type;
    double number;
  } cases[] = {
      {"AMOUNT", Value::kNumeric, 123.46},
      {"QTY", Value::kNumeric, 42},
      {"BLANKN", Value::kNumeric, 0},
      {"AMOUNT+QTY", Value::kNumeric, 165.46},
      {"((AMOUNT))", Value::kNumeric, 123.46},
      {"1.5+.25+QTY", Value::kNumeric, 43.75},
      {"VAL(TEXTNUM)", Value::kNumeric, -12.5},
      {"VAL('3.25')+1", Value::kNumeric, 4.25},
      {"VAL(CODE)", Value::kNumeric, 0},
      {"DATE", Value::kDate, day},
      {"DATE+QTY", Value::kDate, day + 42},
      {"BLANKD", Value::kDate, 0},
      {"PAID", Value::kLogical, 1},
  };
  for (const Case& c : cases) {
    Value::Type type;
    int length = 0;
    const Value v = eval(c.source, &type, &length);
    EXPECT_EQ(type, c.type) << c.source;
    // Numbers and dates have length 8 whatever the width of their field (QTY is three wide); a
    // logical has 1.
    EXPECT_EQ(length, c.type == Value::kLogical ? 1 : 8) << c.source;
    EXPECT_DOUBLE_EQ(v.number, c.number) << c.source;
  }
  // A logical carries its letter as text besides the number 1 checked above.
  EXPECT_EQ(eval("PAID").text, "T");
}

// Runs against the real clock, so it can check the date only against a range and the time only by
// its shape.
TEST_F(Expressions, ClockFunctions) {
  const auto today = [] {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return std::string(buf);
  };
  // The date is taken before and after the evaluations: if midnight passes between them, either
  // day is right, and date and text may even differ from each other.
  const std::string before = today();
  Value::Type type;
  const Value date = eval("DATE()", &type);
  const std::string text = eval("DTOS(DATE())").text;
  const std::string after = today();
  EXPECT_EQ(type, Value::kDate);
  EXPECT_TRUE(date.number == dbase::date_to_day(before) || date.number == dbase::date_to_day(after));
  EXPECT_TRUE(text == before || text == after) << text;
  int length = 0;
  const std::string time = eval("TIME()", &type, &length).text;
  EXPECT_EQ(type, Value::kCharacter);
  EXPECT_EQ(length, 8);
  ASSERT_EQ(time.size(), 8u);
  for (int i : {0, 1, 3, 4, 6, 7}) EXPECT_TRUE(time[i] >= '0' && time[i] <= '9') << time;
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
  // Compares as text, which orders hours correctly because both sides are two digits.
  EXPECT_LE(time.substr(0, 2), "23");
}

// date() and time() read the file system's clock: fixed at 29 February 2024, 23:59:58.
TEST_F(Expressions, ClockFunctionsReadTheFileSystemsClock) {
  // Declared before the object that installs it, so that it is destroyed after the previous file
  // system has been put back.
  varnholt_test::FaultyFileSystem fs;
  varnholt_test::ScopedFileSystem use(fs);
  std::tm tm{};
  // Years count from 1900 and months from 0, so 1 is February.
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 1;
  tm.tm_mday = 29;
  tm.tm_hour = 23;
  tm.tm_min = 59;
  tm.tm_sec = 58;
  // Lets mktime work out whether summer time applies; it takes the fields as local time, so the
  // expected texts do not depend on the machine's time zone.
  tm.tm_isdst = -1;
  fs.fix_clock(std::mktime(&tm));
  EXPECT_EQ(eval("DTOS(DATE())").text, "20240229");
  EXPECT_DOUBLE_EQ(eval("DATE()").number, dbase::date_to_day("20240229"));
  EXPECT_EQ(eval("DTOS(DATE()+1)").text, "20240301");
  EXPECT_EQ(eval("TIME()").text, "23:59:58");
}

// Neighbouring cases show where one code gives way to another. A name before a bracket is taken as
// a function, so NAME(1) is an unknown function though NAME is a field. STR(AMOUNT,0) is a bad
// length, but the minus in STR(AMOUNT,8,-1) is an operator error. Inside a call, STR(AMOUNT*2) has
// a wrong operator, while STR(AMOUNT 2) lacks a comma.
TEST_F(Expressions, ParseErrors) {
  std::string deep_brackets = std::string(40, '(') + "NAME" + std::string(40, ')');
  std::string deep_calls;
  for (int i = 0; i < 40; ++i) deep_calls += "UPPER(";
  deep_calls += "NAME" + std::string(40, ')');
  struct Case {
    std::string source;
    int code;
  } cases[] = {
      {"", dbase::kErrExprNull},
      {"    ", dbase::kErrExprNull},
      {"NAME+" + std::string(300, 'X'), dbase::kErrExprOverflow},  // longer than allowed
      {deep_brackets, dbase::kErrExprOverflow},
      {deep_calls, dbase::kErrExprOverflow},
      {"FOO(NAME)", dbase::kErrExprFunction},
      {"NAME(1)", dbase::kErrExprFunction},
      {"STRX(1)", dbase::kErrExprFunction},
      {"STR()", dbase::kErrExprParams},
      {"STR(1,2,3,4)", dbase::kErrExprParams},
      {"DTOS(DATE,1)", dbase::kErrExprParams},
      {"DATE(1)", dbase::kErrExprParams},
      {"TIME(NAME)", dbase::kErrExprParams},
      {"SUBSTR(NAME)", dbase::kErrExprParams},
      {"UPPER()", dbase::kErrExprParams},
      {"VAL(CODE,1)", dbase::kErrExprParams},
      {"UPPER(AMOUNT)", dbase::kErrExprType},
      {"NAME+AMOUNT", dbase::kErrExprType},
      {"DTOS(NAME)", dbase::kErrExprType},
      {"DTOS(AMOUNT)", dbase::kErrExprType},
      {"STR(NAME)", dbase::kErrExprType},
      {"STR(DATE)", dbase::kErrExprType},
      {"DATE+DATE", dbase::kErrExprType},
      {"PAID+1", dbase::kErrExprType},
      {"STR(AMOUNT,QTY)", dbase::kErrExprType},   // a length must be a number in the text
      {"STR(AMOUNT,0)", dbase::kErrExprType},
      {"STR(AMOUNT,8,-1)", dbase::kErrExprOperator},
      {"SUBSTR(NAME,0)", dbase::kErrExprType},
      {"SUBSTR(NAME,QTY)", dbase::kErrExprType},
      {"VAL(AMOUNT)", dbase::kErrExprType},
      {"NOTES", dbase::kErrExprType},             // a memo is no key
      {"UPPER(NAME", dbase::kErrExprBracket},
      {"(NAME", dbase::kErrExprBracket},
      {"STR(AMOUNT,8", dbase::kErrExprBracket},
      {"(NAME 'x')", dbase::kErrExprBracket},
      {"'abc", dbase::kErrExprString},
      {"NAME+\"abc", dbase::kErrExprString},
      {"[abc", dbase::kErrExprString},
      {"NOSUCH", dbase::kErrExprValue},
      {"NAME+NOSUCH", dbase::kErrExprValue},
      {"@", dbase::kErrExprValue},
      {"NAME+", dbase::kErrExprIncomplete},
      {"STR(", dbase::kErrExprIncomplete},
      {"STR(AMOUNT,)", dbase::kErrExprIncomplete},
      {"()", dbase::kErrExprIncomplete},
      {"NAME-CODE", dbase::kErrExprOperator},
      {"AMOUNT*2", dbase::kErrExprOperator},
      {"AMOUNT=1", dbase::kErrExprOperator},
      {"NAME CODE", dbase::kErrExprOperator},
      {"NAME)", dbase::kErrExprOperator},
      {"+NAME", dbase::kErrExprOperator},
      {"STR(AMOUNT*2)", dbase::kErrExprOperator},
      {"STR(AMOUNT 2)", dbase::kErrExprComma},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_error(c.source), c.code) << c.source;
}

// A numeric field reads exactly as parse_number reads its text, whatever the text.
TEST(ExpressionNumbers, FieldsReadAsParseNumberReadsThem) {
  // A fixed seed, so each run tries the same texts and a failure can be repeated.
  std::mt19937 rng(5);
  const std::string alphabet = "0123456789      ..--+*aE\0";
  std::vector<std::string> texts = {"", " ", "-0.00", "  -  1.50", "+5", ".5", "5.", "1.2.3",
                                    "12a", "***", "123456789012345", "1234567890123456",
                                    "0.000000000000001", "99999999999999999999.5", "  0.1",
                                    std::string("\0\0 42", 5)};
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    const int n = 1 + static_cast<int>(rng() % 20);
    // Two draws in three take a digit and the others any character of the alphabet, so that many
    // texts are nearly numbers, with a stray sign, point or blank in them.
    for (int j = 0; j < n; ++j) t += rng() % 3 ? alphabet[rng() % 10] : alphabet[rng() % alphabet.size()];
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    dbase::RecordLayout layout;
    // A field is at least one wide, so the empty text is tried as a single blank, which the record
    // below adds to match.
    layout.fields.push_back({"N", 'N', 1, static_cast<int>(std::max<std::size_t>(t.size(), 1)), 0});
    layout.record_length = 1 + layout.fields[0].width;
    std::string record = " " + t + (t.empty() ? " " : "");
    int error = 0;
    auto e = Expression::parse("N", layout, &error);
    ASSERT_NE(e, nullptr);
    Value v;
    ASSERT_EQ(e->evaluate(record.data(), v, &error), 0);
    // Skips the deletion flag and reads the same bytes as the field, the added blank included.
    const double want = dbase::parse_number(record.substr(1));
    // The sign bit is compared too, because -0.0 == 0.0 is true and a lost sign in "-0.00" would
    // pass unseen. The values must be equal to the last bit, with no tolerance.
    EXPECT_TRUE(v.number == want && std::signbit(v.number) == std::signbit(want))
        << "'" << t << "': " << v.number << " against " << want;
  }
}

// Sources of exactly the greatest length and with one bracket fewer than the greatest depth must
// still parse.
TEST_F(Expressions, LimitsAreInclusive) {
  std::string longest = "NAME";
  while (longest.size() + 5 <= Expression::kMaxSource) longest += "+CODE";
  // Blanks make up what is too short for another +CODE: with a limit of 16, NAME+CODE+CODE takes
  // 14 and two blanks follow. They count towards the length but do not change the result.
  longest += std::string(Expression::kMaxSource - longest.size(), ' ');
  ASSERT_EQ(longest.size(), Expression::kMaxSource);
  EXPECT_EQ(eval(longest).text.substr(0, 13), "smith     ab1");
  std::string deepest = std::string(Expression::kMaxDepth - 1, '(') + "QTY" +
                        std::string(Expression::kMaxDepth - 1, ')');
  EXPECT_DOUBLE_EQ(eval(deepest).number, 42);
}

// Parsing needs only the layout; evaluating needs the record as well, and a null one must give a
// negative result and kErrExprDatabase.
TEST_F(Expressions, EvaluatingWithoutARecord) {
  int error = 0;
  auto e = Expression::parse("NAME", layout_, &error);
  ASSERT_NE(e, nullptr);
  Value v;
  EXPECT_LT(e->evaluate(nullptr, v, &error), 0);
  EXPECT_EQ(error, dbase::kErrExprDatabase);
}

TEST_F(Expressions, FieldsOutsideTheRecordAreRefused) {
  // Starts at offset 63, just past the last byte of the record (62), as record_length is left as
  // it was. The parse must refuse it with the code of an unknown name, since evaluate is given no
  // length to check against.
  layout_.fields.push_back({"BEYOND", 'C', layout_.record_length, 5, 0});
  EXPECT_EQ(parse_error("BEYOND"), dbase::kErrExprValue);
}

}  // namespace
