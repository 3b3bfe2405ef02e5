/*
 * Routes failures to one replaceable handler and ends the process for the memory codes.
 * report_error() calls the handler first, then, for a fatal code, the hook and exit. The handler,
 * hook and current activity are process-wide state held in function-local statics, so each exists
 * by its first use, even during another file's static initialisation. error_lines() builds the
 * text that the default handler prints.
 */
#include "dbase/error.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace dbase {
namespace {

struct CodeText {
  int code;
  const char* text;
};

// Searched from the start by error_text(), so the order does not matter, but a repeated code would
// show its first text.
constexpr CodeText kTexts[] = {
    {100, "Creating File"},
    {120, "Opening File"},
    {140, "Reading from File"},
    {150, "Seeking to File Position"},
    {160, "Writing to File"},
    {180, "Closing File"},
    {190, "Removing File"},
    {200, "File is not a Database:"},
    {240, "No Open Database"},
    {260, "Record Length is Too Large"},
    {270, "Unrecognized Field"},
    {300, "Building Index File"},
    {310, "Closing Index File"},
    {320, "File is not an Index File"},
    {330, "Index File is out of Date"},
    {335, "Index File Record does not Exist"},
    {340, "Key is not Unique"},
    {350, "Key Evaluates to Logical Result"},
    {360, "Key Length or Type has Changed"},
    {370, "Key Length over 100 Characters"},
    {380, "Seek on Database with no Index File"},
    {400, "Locking a File"},
    {450, "Unlocking a File"},
    {500, "Database not Located while Evaluating Expression"},
    {510, "Executing Null Expression"},
    {515, "Illegal Date"},
    {520, "Expecting \",\" or \")\" while Evaluating Expression"},
    {530, "Expression is not Complete"},
    {540, "Overflow while Evaluating Expression"},
    {550, "Parameter or Operator has the Wrong Type"},
    {560, "Right Bracket Missing in Expression"},
    {570, "Unrecognized Function in Expression"},
    {575, "Unrecognized Operator in Expression"},
    {580, "Unrecognized Value in Expression"},
    {590, "Unterminated String in Expression"},
    {595, "Wrong Number of Parameters in Expression"},
    {600, "Editing Memo File with Editor"},
    {620, "Memo File Name Inconsistency"},
    {640, "Memo File Entry is over 32767 Bytes"},
    {700, "Illegal Window Reference Number"},
    {800, "Illegal Related Database"},
    {820, "No Controlling Database"},
    {840, "Relating Databases"},
    {900, "Out of Memory"},
    {920, "Memory Allocation Error"},
    {950, "Overwritten Memory"},
    {1000, "Not Enough Memory to Sort"},
    {1010, "Too Many Records in Sort"},
};

void default_handler(int code, const std::vector<std::string>& extra) {
  for (const std::string& line : error_lines(code, extra)) std::fprintf(stderr, "%s\n", line.c_str());
}

ErrorHandler& handler() {
  static ErrorHandler h = default_handler;
  return h;
}

std::function<void()>& fatal_hook() {
  static std::function<void()> h;
  return h;
}

const char*& activity() {
  static const char* a = "";
  return a;
}

}  // namespace

const char* current_activity() { return activity(); }

// The old activity is saved before the new one is set, which lets scopes nest. Only the pointer is
// kept, so the string must outlive the object; null counts as "".
ScopedActivity::ScopedActivity(const char* a) : previous_(activity()) { activity() = a ? a : ""; }
ScopedActivity::~ScopedActivity() { activity() = previous_; }

const char* error_text(int code) {
  for (const CodeText& ct : kTexts)
    if (ct.code == code) return ct.text;
  return "";
}

bool is_fatal_error(int code) { return code == 900 || code == 920 || code == 950; }

// An empty function is replaced here, so report_error() can call the handler without testing it.
void set_error_handler(ErrorHandler h) { handler() = h ? std::move(h) : ErrorHandler(default_handler); }

void set_fatal_hook(std::function<void()> hook) { fatal_hook() = std::move(hook); }

std::vector<std::string> error_lines(int code, const std::vector<std::string>& extra) {
  char head[32];
  // The code is padded to 7 columns: 120 gives "Error Number:" followed by four blanks and "120".
  std::snprintf(head, sizeof head, "Error Number:%7d", code);
  std::vector<std::string> lines{head};
  // A code without a text adds no blank line; the extra lines then follow the number directly.
  if (*error_text(code)) lines.emplace_back(error_text(code));
  lines.insert(lines.end(), extra.begin(), extra.end());
  return lines;
}

void report_error(int code, std::vector<std::string> extra) {
  handler()(code, extra);
  if (is_fatal_error(code)) {
    // The hook is optional and starts out empty, and calling an empty std::function would throw.
    if (fatal_hook()) fatal_hook()();
    std::exit(1);
  }
}

}  // namespace dbase
