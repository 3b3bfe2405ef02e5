// Key expressions: a recursive-descent parser that compiles the source once into a small tree
// of nodes; evaluation walks the tree over a record buffer without parsing again.
//
// Every node has a fixed result type and, for text, a fixed length, known at parse time, so
// a key's length never depends on the record. Text nodes append exactly length() bytes to the
// caller's string, which lets a concatenation or a bare field build the key in place without
// allocating once the string has grown to size.
#include "dbase/expr.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "dbase/error.h"
#include "dbase/file_io.h"
#include "dbase/numeric.h"

namespace dbase {
namespace {

// Marks number literals so that constant() can tell them from computed numbers.
enum class Kind { kOther, kNumberLiteral };

// Base of the tree. A node overrides number() or text() according to its type; the defaults give 0
// and append nothing. The destructor is virtual because nodes are deleted through NodePtr.
struct Node {
  Value::Type type = Value::kCharacter;
  int length = 0;
  Kind kind = Kind::kOther;
  virtual ~Node() = default;
  // Numeric, date (day number) and logical (1 or 0) nodes.
  virtual double number(const char* record) const { return 0; }
  // Character nodes: appends exactly length bytes.
  virtual void text(const char* record, std::string& out) const {}
};
using NodePtr = std::unique_ptr<Node>;

struct TextLiteral : Node {
  std::string value;
  explicit TextLiteral(std::string v) : value(std::move(v)) { length = static_cast<int>(value.size()); }
  void text(const char*, std::string& out) const override { out += value; }
};

struct NumberLiteral : Node {
  double value;
  explicit NumberLiteral(double v) : value(v) {
    type = Value::kNumeric;
    length = 8;
    kind = Kind::kNumberLiteral;
  }
  double number(const char*) const override { return value; }
};

// Copies the field's offset and width, so the tree does not need the layout after parsing. Offsets
// count from the start of the record, where byte 0 is the deletion flag.
struct FieldNode : Node {
  int offset, width;
  FieldNode(const FieldInfo& f, Value::Type t) : offset(f.offset), width(f.width) {
    type = t;
    // Numbers and dates have length 8 whatever the field's width in the record; a character field
    // keeps its width.
    length = t == Value::kCharacter ? f.width : t == Value::kLogical ? 1 : 8;
  }
  // A view into the caller's record, without a copy; it is good only while that buffer is.
  std::string_view raw(const char* r) const { return {r + offset, static_cast<std::size_t>(width)}; }
  void text(const char* r, std::string& out) const override { out.append(r + offset, width); }
  double number(const char* r) const override {
    if (type == Value::kNumeric) return parse_number(raw(r));
    if (type == Value::kDate) return static_cast<double>(date_to_day(raw(r)));
    // T and Y in either case are true; any other byte, a blank included, is false.
    const char c = width > 0 ? r[offset] : ' ';
    return c == 'T' || c == 't' || c == 'Y' || c == 'y' ? 1 : 0;
  }
};

// A flat list of parts. Its length is the sum of theirs, kept up to date by plus() as parts are
// added.
struct Concat : Node {
  std::vector<NodePtr> parts;
  void text(const char* r, std::string& out) const override {
    for (const NodePtr& p : parts) p->text(r, out);
  }
};

// The type is set by plus(), since the same addition serves numbers and dates: a date is a day
// number, so adding 30 moves it 30 days on.
struct Sum : Node {  // number + number, or a date and a number of days
  NodePtr a, b;
  double number(const char* r) const override { return a->number(r) + b->number(r); }
};

// The fixed key length rests on format_number() returning exactly length characters, also for a
// value too big for them.
struct Str : Node {
  NodePtr arg;
  int decimals;
  Str(NodePtr n, int len, int dec) : arg(std::move(n)), decimals(dec) { length = len; }
  void text(const char* r, std::string& out) const override {
    out += format_number(arg->number(r), length, decimals);
  }
};

// Writes the date as 8 characters of text, which day_to_date() must deliver for any day number, a
// blank date's included.
struct Dtos : Node {
  NodePtr arg;
  explicit Dtos(NodePtr n) : arg(std::move(n)) { length = 8; }
  void text(const char* r, std::string& out) const override {
    out += day_to_date(whole_number(arg->number(r)));
  }
};

struct Upper : Node {
  NodePtr arg;
  explicit Upper(NodePtr n) : arg(std::move(n)) { length = arg->length; }
  void text(const char* r, std::string& out) const override {
    // The string may already hold earlier parts of the key, so only what the argument appends from
    // here on is changed.
    const std::size_t from = out.size();
    arg->text(r, out);
    for (std::size_t i = from; i < out.size(); ++i)
      out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
  }
};

// Lets the argument write its full text, then cuts it down in place. For SUBSTR(NAME,3,4) on a
// field 10 wide, start is 2: ten characters are appended, two erased from the front, and the
// remaining eight cut to four.
struct Substr : Node {
  NodePtr arg;
  int start;  // 0-based
  Substr(NodePtr n, int s, int len) : arg(std::move(n)), start(s) { length = len; }
  void text(const char* r, std::string& out) const override {
    const std::size_t from = out.size();
    arg->text(r, out);
    out.erase(from, static_cast<std::size_t>(start));
    // This only ever shortens: the parser limits length to what is left after start, so no NUL
    // bytes are added.
    out.resize(from + static_cast<std::size_t>(length));
  }
};

// Needs a string of its own, because number() has no output string to append to.
struct Val : Node {
  NodePtr arg;
  explicit Val(NodePtr n) : arg(std::move(n)) {
    type = Value::kNumeric;
    length = 8;
  }
  double number(const char* r) const override {
    std::string s;
    arg->text(r, s);
    return parse_number(s);
  }
};

// Takes the time from the file system's clock, the one behind DATE() and TIME(), and converts it
// to local time.
std::tm local_now() {
  const std::time_t t = file_system().now();
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// Reads the clock at each evaluation, so the same record can give another value on another day.
// The date is written as YYYYMMDD and converted by date_to_day(), which gives it the same day
// numbering as a date field.
struct Today : Node {
  Today() {
    type = Value::kDate;
    length = 8;
  }
  double number(const char*) const override {
    const std::tm tm = local_now();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return static_cast<double>(date_to_day(buf));
  }
};

struct Now : Node {
  Now() { length = 8; }
  void text(const char*, std::string& out) const override {
    const std::tm tm = local_now();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    out.append(buf, 8);
  }
};

// Owns the finished tree and answers for type and length from its root. Evaluation changes nothing
// in the tree.
class Compiled final : public Expression {
 public:
  Compiled(std::string_view source, NodePtr root) : root_(std::move(root)) { source_ = source; }
  Value::Type type() const override { return root_->type; }
  int length() const override { return root_->length; }
  // Returns 0, or -1 for a null record. On success *error is not touched, so the return value is
  // what to test. The caller's Value can be reused from record to record.
  int evaluate(const char* record, Value& out, int* error) const override {
    if (!record) {
      if (error) *error = kErrExprDatabase;
      return -1;
    }
    out.type = root_->type;
    // A character result leaves out.number as it was, and a number or date leaves out.text as it
    // was, so the caller must go by out.type. A logical result sets both, for example 1 and "T".
    if (root_->type == Value::kCharacter) {
      out.text.clear();
      root_->text(record, out.text);
    } else {
      out.number = root_->number(record);
      if (root_->type == Value::kLogical) out.text = out.number != 0 ? "T" : "F";
    }
    return 0;
  }

 private:
  NodePtr root_;
};

// These operators are recognised just to choose a fitting error code; none of them is supported.
// '+' is left out because expression() handles it.
bool is_operator_char(char c) {
  return c == '-' || c == '*' || c == '/' || c == '^' || c == '=' || c == '<' || c == '>' ||
         c == '#' || c == '$' || c == '!' || c == '%' || c == '&' || c == '|';
}

// Works through the source once from left to right, with pos_ at the next unread character. A null
// node means failure, and the callers pass it straight up. A Parser is used for one source.
class Parser {
 public:
  Parser(std::string_view src, const RecordLayout& layout) : src_(src), layout_(layout) {}

  NodePtr parse_all() {
    NodePtr root = expression();
    if (!root) return nullptr;
    skip_blanks();
    // Text left after a complete expression is an error: "NAME - CITY" stops at the minus sign.
    if (pos_ < src_.size()) return fail(kErrExprOperator);
    return root;
  }
  int error() const { return error_; }

 private:
  // The first error wins, so the code describes where parsing first went wrong. Returning a null
  // node lets callers fail in one statement.
  NodePtr fail(int code) {
    if (error_ == 0) error_ = code;
    return nullptr;
  }
  void skip_blanks() {
    while (pos_ < src_.size() && (src_[pos_] == ' ' || src_[pos_] == '\t')) ++pos_;
  }
  bool at_end() const { return pos_ >= src_.size(); }

  // expression := term ('+' term)*
  NodePtr expression() {
    // Limits the nesting of brackets and arguments, and with it the recursion. An error exit may
    // leave depth_ raised, which does no harm because parsing ends there.
    if (++depth_ > Expression::kMaxDepth) return fail(kErrExprOverflow);
    NodePtr left = term();
    while (left) {
      skip_blanks();
      if (at_end() || src_[pos_] != '+') break;
      ++pos_;
      NodePtr right = term();
      if (!right) return nullptr;
      left = plus(std::move(left), std::move(right));
    }
    --depth_;
    return left;
  }

  // Joins two operands from left to right: text with text, number with number, or a date with a
  // number in either order. Two dates, a logical value or mixed text and number are type errors.
  NodePtr plus(NodePtr a, NodePtr b) {
    if (a->type == Value::kCharacter && b->type == Value::kCharacter) {
      // A left side that is already a concatenation is extended instead of wrapped. With widths
      // 10, 5 and 3, A+B+C becomes one node of three parts whose length goes from 15 to 18.
      auto* joined = dynamic_cast<Concat*>(a.get());
      if (!joined) {
        auto c = std::make_unique<Concat>();
        // The length must be read before the next line moves the node away.
        c->length = a->length;
        c->parts.push_back(std::move(a));
        a = std::move(c);
        joined = static_cast<Concat*>(a.get());
      }
      joined->length += b->length;
      joined->parts.push_back(std::move(b));
      return a;
    }
    const bool a_num = a->type == Value::kNumeric, b_num = b->type == Value::kNumeric;
    const bool a_date = a->type == Value::kDate, b_date = b->type == Value::kDate;
    if ((a_num && b_num) || (a_date && b_num) || (a_num && b_date)) {
      auto s = std::make_unique<Sum>();
      s->type = a_num && b_num ? Value::kNumeric : Value::kDate;
      s->length = 8;
      s->a = std::move(a);
      s->b = std::move(b);
      return s;
    }
    return fail(kErrExprType);
  }

  NodePtr term() {
    skip_blanks();
    if (at_end()) return fail(kErrExprIncomplete);
    const char c = src_[pos_];
    // A string opened by '[' ends at ']'; a quote ends at the same quote.
    if (c == '\'' || c == '"' || c == '[') return string_literal(c == '[' ? ']' : c);
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && pos_ + 1 < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_ + 1]))))
      return number_literal();
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') return name();
    if (c == '(') {
      ++pos_;
      NodePtr inner = expression();
      if (!inner) return nullptr;
      skip_blanks();
      if (at_end()) return fail(kErrExprBracket);
      // The bracketed expression ended at something other than ')'. An operator there gets the
      // operator error, anything else the missing bracket error.
      if (src_[pos_] != ')') return fail(is_operator_char(src_[pos_]) ? kErrExprOperator : kErrExprBracket);
      ++pos_;
      return inner;
    }
    // An operand was due here, as in "A+)" or after the comma in "STR(N,)".
    if (c == ')' || c == ',') return fail(kErrExprIncomplete);
    if (is_operator_char(c) || c == '+') return fail(kErrExprOperator);
    return fail(kErrExprValue);
  }

  // There is no escape character: the first closing mark ends the string, so a text with a quote
  // in it needs another kind of delimiter. An empty string is allowed and has length 0.
  NodePtr string_literal(char close) {
    const std::size_t end = src_.find(close, pos_ + 1);
    if (end == std::string_view::npos) return fail(kErrExprString);
    auto node = std::make_unique<TextLiteral>(std::string(src_.substr(pos_ + 1, end - pos_ - 1)));
    pos_ = end + 1;
    return node;
  }

  // Reads digits and at most one point. "1.2.3" gives 1.2 and leaves ".3", which parse_all() then
  // refuses. A sign is not part of a number.
  NodePtr number_literal() {
    const std::size_t from = pos_;
    bool point = false;
    while (pos_ < src_.size() &&
           (std::isdigit(static_cast<unsigned char>(src_[pos_])) || (src_[pos_] == '.' && !point))) {
      if (src_[pos_] == '.') point = true;
      ++pos_;
    }
    return std::make_unique<NumberLiteral>(parse_number(src_.substr(from, pos_ - from)));
  }

  NodePtr name() {
    const std::size_t from = pos_;
    while (pos_ < src_.size() &&
           (std::isalnum(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '_'))
      ++pos_;
    const std::string_view word = src_.substr(from, pos_ - from);
    const std::size_t after = pos_;
    // Blanks may stand between a function's name and its bracket. Without a bracket the word is a
    // field name, so a field may share its name with a function.
    skip_blanks();
    if (!at_end() && src_[pos_] == '(') {
      ++pos_;
      return function(word);
    }
    pos_ = after;
    const FieldInfo* f = layout_.find(word);
    // Guarantees that FieldNode reads inside the record, since evaluation makes no check of its
    // own. Offset 0 is the deletion flag; a field 10 wide at offset 1 needs a record length of at
    // least 11.
    if (!f || f->offset < 1 || f->width < 1 || f->offset + f->width > layout_.record_length)
      return fail(kErrExprValue);
    switch (f->type) {
      case 'C': return std::make_unique<FieldNode>(*f, Value::kCharacter);
      case 'N': case 'F': return std::make_unique<FieldNode>(*f, Value::kNumeric);
      case 'D': return std::make_unique<FieldNode>(*f, Value::kDate);
      case 'L': return std::make_unique<FieldNode>(*f, Value::kLogical);
      default: return fail(kErrExprType);  // a memo is no key
    }
  }

  // Arguments up to the closing bracket; false after an error.
  bool arguments(std::vector<NodePtr>& args) {
    skip_blanks();
    // An empty list is accepted here, as DATE() and TIME() need it; function() checks the count.
    if (!at_end() && src_[pos_] == ')') {
      ++pos_;
      return true;
    }
    for (;;) {
      NodePtr a = expression();
      if (!a) return false;
      args.push_back(std::move(a));
      skip_blanks();
      if (at_end()) return fail(kErrExprBracket), false;
      const char c = src_[pos_++];
      if (c == ')') return true;
      if (c == ',') continue;
      return fail(is_operator_char(c) ? kErrExprOperator : kErrExprComma), false;
    }
  }

  NodePtr function(std::string_view word);

  std::string_view src_;
  const RecordLayout& layout_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  int error_ = 0;
};

// dBASE accepts a function name cut to its first four letters or more.
bool names(std::string_view word, std::string_view function) {
  // "SUBS" stands for SUBSTR, but "SUB" is too short. A name of three letters, such as STR or VAL,
  // must be given whole.
  if (word.size() > function.size() || (word.size() < 4 && word.size() != function.size()))
    return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(word[i])) != function[i]) return false;
  return true;
}

// A numeric literal argument as a whole number within [lo, hi], or -1.
int constant(const NodePtr& n, int lo, int hi) {
  // Lengths must be known at parse time, so a field or a sum such as 2+3 is refused. A fraction is
  // dropped: 3.7 becomes 3. Callers use a lower bound of 0 or more, which keeps -1 free to mean
  // failure.
  if (n->kind != Kind::kNumberLiteral) return -1;
  const double v = static_cast<NumberLiteral*>(n.get())->value;
  if (v < lo || v > hi) return -1;
  return static_cast<int>(v);
}

// Reads the arguments of a call, checks their number and types, and builds the node. The enum
// gives the index into kNames, kMin and kMax, so a new function needs its entry at the same place
// in each.
NodePtr Parser::function(std::string_view word) {
  enum F { kStr, kDtos, kUpper, kSubstr, kVal, kDate, kTime, kNone } f = kNone;
  static constexpr std::string_view kNames[] = {"STR", "DTOS", "UPPER", "SUBSTR", "VAL", "DATE", "TIME"};
  for (int i = 0; i < kNone; ++i)
    if (names(word, kNames[i])) f = static_cast<F>(i);
  if (f == kNone) return fail(kErrExprFunction);
  // A call counts as a level besides the one its argument's expression() adds, so
  // UPPER(UPPER(NAME)) reaches depth 5.
  if (++depth_ > Expression::kMaxDepth) return fail(kErrExprOverflow);
  std::vector<NodePtr> a;
  if (!arguments(a)) return nullptr;
  --depth_;
  const std::size_t n = a.size();
  static constexpr int kMin[] = {1, 1, 1, 2, 1, 0, 0}, kMax[] = {3, 1, 1, 3, 1, 0, 0};
  // Must come before the switch, whose cases read a[0] and a[1] without looking at the size.
  if (static_cast<int>(n) < kMin[f] || static_cast<int>(n) > kMax[f]) return fail(kErrExprParams);
  const auto is = [&](std::size_t i, Value::Type t) { return a[i]->type == t; };
  switch (f) {
    case kStr: {
      if (!is(0, Value::kNumeric)) return fail(kErrExprType);
      // Without further arguments STR gives 10 characters and no decimals.
      const int len = n > 1 ? constant(a[1], 1, 255) : 10;
      const int dec = n > 2 ? constant(a[2], 0, 15) : 0;
      if (len < 0 || dec < 0) return fail(kErrExprType);
      return std::make_unique<Str>(std::move(a[0]), len, dec);
    }
    case kDtos:
      if (!is(0, Value::kDate)) return fail(kErrExprType);
      return std::make_unique<Dtos>(std::move(a[0]));
    case kUpper:
      if (!is(0, Value::kCharacter)) return fail(kErrExprType);
      return std::make_unique<Upper>(std::move(a[0]));
    case kSubstr: {
      if (!is(0, Value::kCharacter)) return fail(kErrExprType);
      const int width = a[0]->length;
      const int start = constant(a[1], 1, 65535);
      const int count = n > 2 ? constant(a[2], 0, 65535) : 65535;
      if (start < 0 || count < 0) return fail(kErrExprType);
      // Characters available from start on. With width 10, SUBSTR(NAME,8,5) has room for 3 and so
      // length 3. A start of 12 leaves no room: the stored start is held at 10, the text's end,
      // and the length is 0, so the erase stays within the string.
      const int room = start > width ? 0 : width - start + 1;
      return std::make_unique<Substr>(std::move(a[0]), std::min(start - 1, width),
                                      std::min(count, room));
    }
    case kVal:
      if (!is(0, Value::kCharacter)) return fail(kErrExprType);
      return std::make_unique<Val>(std::move(a[0]));
    case kDate: return std::make_unique<Today>();
    case kTime: return std::make_unique<Now>();
    case kNone: break;
  }
  return fail(kErrExprFunction);
}

}  // namespace

// Returns null on failure, with the reason in *error; on success *error becomes 0. The pointer may
// be null.
std::unique_ptr<Expression> Expression::parse(std::string_view source, const RecordLayout& layout,
                                              int* error) {
  int code = 0;
  std::unique_ptr<Expression> result;
  std::size_t first = source.find_first_not_of(" \t");
  // The size is tested first, so an overlong source reports overflow even if it is all blanks.
  if (source.size() > kMaxSource) {
    code = kErrExprOverflow;
  } else if (first == std::string_view::npos) {
    code = kErrExprNull;
  } else {
    Parser p(source, layout);
    NodePtr root = p.parse_all();
    if (root)
      result = std::make_unique<Compiled>(source, std::move(root));
    else
      code = p.error() ? p.error() : kErrExprIncomplete;
  }
  if (error) *error = code;
  return result;
}

}  // namespace dbase
