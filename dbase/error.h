// Error reporting of the table library.
//
// Every failure inside the library goes through report_error() with its code and the extra
// lines that name what failed (the file name with its extension, the field name, ...). The
// installed handler shows them; the default handler writes the same lines to standard error.
// After the handler returns, report_error() returns and the failing operation returns its
// failure result -- except for the memory codes 900, 920 and 950, which end the process with
// exit status 1 once the handler has shown them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dbase {

// Codes the library raises (the full list of texts is in error.cpp).
enum ErrorCode : int {
  kErrCreate = 100,
  kErrOpen = 120,
  kErrRead = 140,
  kErrSeekFile = 150,
  kErrWrite = 160,
  kErrClose = 180,
  kErrRemove = 190,
  kErrData = 200,
  kErrNoDatabase = 240,
  kErrRecordLength = 260,
  kErrFieldName = 270,
  kErrIndexBuild = 300,
  kErrIndexClose = 310,
  kErrIndexFile = 320,
  kErrIndexOutOfDate = 330,
  kErrIndexRecord = 335,
  kErrKeyUnique = 340,
  kErrKeyLogical = 350,
  kErrKeyChanged = 360,
  kErrKeyTooLong = 370,
  kErrNoIndex = 380,
  kErrLock = 400,
  kErrUnlock = 450,
  kErrExprDatabase = 500,
  kErrExprNull = 510,
  kErrExprDate = 515,
  kErrExprComma = 520,
  kErrExprIncomplete = 530,
  kErrExprOverflow = 540,
  kErrExprType = 550,
  kErrExprBracket = 560,
  kErrExprFunction = 570,
  kErrExprOperator = 575,
  kErrExprValue = 580,
  kErrExprString = 590,
  kErrExprParams = 595,
  kErrMemory = 900,
  kErrAllocation = 920,
  kErrOverwritten = 950,
  kErrSortMemory = 1000,
  kErrSortCount = 1010,
};

// The text shown for a code, or "" for a code without one.
const char* error_text(int code);

// True for the codes that end the process (900, 920, 950).
bool is_fatal_error(int code);

// A handler receives the code and the extra lines (possibly none). It may wait for a key;
// it must not call back into the library.
using ErrorHandler = std::function<void(int code, const std::vector<std::string>& extra)>;

// Installs a handler; an empty function restores the default (standard error).
void set_error_handler(ErrorHandler handler);

// Reports a failure through the installed handler; exits with status 1 for fatal codes.
void report_error(int code, std::vector<std::string> extra = {});

// Called just before a fatal code ends the process (for example to restore the terminal).
// The handler has already been called by then.
void set_fatal_hook(std::function<void()> hook);

// What the library is busy with, for an error raised from outside it meanwhile: the program's
// out-of-memory handler shows it as the line after the code's text. "Reindexing a File" while
// indexes are rebuilt (by reindex or pack); "" otherwise.
const char* current_activity();
inline constexpr const char* kReindexingActivity = "Reindexing a File";

// Sets the activity for the life of the object; the previous one comes back after it.
class ScopedActivity {
 public:
  explicit ScopedActivity(const char* activity);
  ~ScopedActivity();
  ScopedActivity(const ScopedActivity&) = delete;
  ScopedActivity& operator=(const ScopedActivity&) = delete;

 private:
  const char* previous_;
};

// The default handler's lines, as the error box lays them out: "Error Number:" with the
// code right-aligned in 7 columns, the text (if any), then the extra lines.
std::vector<std::string> error_lines(int code, const std::vector<std::string>& extra);

}  // namespace dbase
