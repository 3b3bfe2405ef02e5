// What --check and --repair share: the ledger's files in a folder, the verdict lines they
// print, and the library's errors collected instead of shown.
#pragma once

#include <string>
#include <vector>

#include "dbase/index.h"
#include "ledger/ledger.h"

namespace setup {

constexpr int kExitOk = 0, kExitFault = 1, kExitNoFolder = 2, kExitInUse = 3;

// kCountWrong: a table whose header counts too few records, each of those it leaves out whole
// and held by every index, so that --repair can count them (printed "damaged", as it is);
// kCountCorrected: --repair has made its header count them.
enum VerdictKind {
  kOk, kMissing, kDamaged, kReadOnly, kCutShort, kInUse, kNotChecked, kMadeAgain, kNotRepaired, kCountWrong,
  kCountCorrected,
  kLeftOver,  // a work file of a copy that stopped (ledger::work_files_in); no fault of the ledger
  kRemoved,   // such a file, removed by --repair
  kMended,    // AUDIT.LOG, its end cut off by --repair (tools/audit_check.h)
};

// One line of the output: "CBA3.NDX     damaged: 40 entries for 41 records".
struct Verdict {
  std::string file;  // "CBA3.NDX"
  VerdictKind kind;
  std::string detail;  // may be empty
};
void print_verdicts(const std::vector<Verdict>& verdicts);
// The verdicts that are faults (ok, made again, count corrected, not checked, left over,
// removed and mended are not).
int count_faults(const std::vector<Verdict>& verdicts);
// What the user can do about the faults found, in one clause.
std::string advice(const std::vector<Verdict>& verdicts, const std::string& dir);

// What the journal of an analysis sheet left beside CASHB1 (CASHB1.DBF.sheet) means.
inline constexpr const char* kSheetCutShort =
    "the posting of an analysis sheet was cut short; the next start of varnholt finishes it";

// What a work file left beside a table (ledger::work_files_in) is.
inline constexpr const char* kWorkFileLeft = "a work file of a copy of Varnholt that stopped before it finished";

// The path of a ledger file in dir, found without regard to case.
std::string ledger_path(const std::string& dir, const std::string& file);
bool file_exists(const std::string& path);
bool writable(const std::string& path);
bool is_folder(const std::string& dir);
// Says that dir is no folder; returns kExitNoFolder.
int no_folder(const std::string& dir);

// Installs handlers that collect the library's errors (and print its notices to standard
// output) instead of writing them to standard error.
void quiet_library();
void clear_reported();
// The last error reported since clear_reported(), as "error 320, File is not an Index File"
// (with, for a file that cannot be opened, what stands under its name when it is not a file,
// "a FIFO, not a regular file", or else the system's reason); "" when none was.
std::string reported_fault();

// The code of the last error reported since clear_reported(), or 0.
int reported_code();

// Why an index that opened does not give the order the ledger needs of it, or "".
std::string wrong_key(const dbase::Index& index, const ledger::IndexRequirement& need);
// Why an index file did not open, from the error reported.
std::string open_fault();

// "1 record", "41 records".
std::string count_of(long n, const char* one, const char* many);
// True when expression names field as a whole word, without regard to case.
bool names_field(const std::string& expression, const std::string& field);

}  // namespace setup
