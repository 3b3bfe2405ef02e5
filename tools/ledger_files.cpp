/*
 * Gives the check and repair commands their common ground: paths and file tests, the wording and
 * counting of verdicts, and a record of the errors the library reports. quiet_library has to run
 * first, since its handler is what fills g_reported. From then on a caller clears the list, makes
 * a library call, and asks reported_fault or open_fault what went wrong. The finished verdicts go
 * to print_verdicts for the lines, to count_faults for the exit status and to advice for the
 * closing sentence.
 */
#include "tools/ledger_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dbase/dbase.h"
#include "ledger/audit_log.h"

namespace setup {
namespace {

struct Reported {
  int code;
  std::vector<std::string> extra;
  int error_number;
};
// Grows with each error until clear_reported empties it. Readers take the newest entry, so without
// clearing first they could blame an old error on a new call.
std::vector<Reported> g_reported;

const char* word(VerdictKind kind) {
  switch (kind) {
    case kOk: return "ok";
    case kMissing: return "missing";
    case kDamaged: return "damaged";
    case kReadOnly: return "read-only";
    case kCutShort: return "cut short";
    case kInUse: return "in use";
    case kNotChecked: return "not checked";
    case kMadeAgain: return "made again";
    case kNotRepaired: return "not repaired";
    // The reader sees the same word as for kDamaged, but advice tells the two apart, because a
    // wrong count can be repaired and a damaged table cannot.
    case kCountWrong: return "damaged";
    case kCountCorrected: return "count corrected";
    case kLeftOver: return "left over";
    case kRemoved: return "removed";
    case kMended: return "mended";
  }
  return "";
}

bool is_log(const Verdict& v) { return v.file == ledger::kAuditLogName; }

// The match is on capitals, and a bare ".DBF" does not count as a table.
bool is_table(const Verdict& v) { return v.file.size() > 4 && v.file.compare(v.file.size() - 4, 4, ".DBF") == 0; }

// The cast is needed because isalnum is undefined for a negative char.
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

void print_verdicts(const std::vector<Verdict>& verdicts) {
  for (const Verdict& v : verdicts)
    std::printf("%-12s %s%s%s\n", v.file.c_str(), word(v.kind), v.detail.empty() ? "" : ": ", v.detail.c_str());
}

int count_faults(const std::vector<Verdict>& verdicts) {
  // Kinds are listed by what is not a fault, so a new kind counts as one until it is added here.
  // An unchecked index is left out because the verdict on its table already carries the fault.
  int n = 0;
  for (const Verdict& v : verdicts)
    n += v.kind != kOk && v.kind != kMadeAgain && v.kind != kCountCorrected && v.kind != kNotChecked &&
         v.kind != kLeftOver && v.kind != kRemoved && v.kind != kMended;
  return n;
}

std::string advice(const std::vector<Verdict>& verdicts, const std::string& dir) {
  bool table = false, index = false, cut_short = false, unwritten = false, count = false;
  bool log_cut_short = false, log_damaged = false;
  for (const Verdict& v : verdicts) {
    // The log is handled apart, as its name does not end in .DBF and the tests below would take it
    // for an index.
    if (is_log(v)) {
      log_cut_short = log_cut_short || v.kind == kCutShort;
      log_damaged = log_damaged || v.kind == kDamaged || v.kind == kNotRepaired;
      continue;
    }
    // The order of the tests decides the advice: a cut-short or miscounted table must not reach
    // the last branch, which would ask for a backup. An index not repaired on account of its
    // table, with a detail starting "its table ", adds no advice of its own, since the table's
    // verdict covers it.
    if (v.kind == kCutShort) cut_short = true;
    else if (v.kind == kCountWrong) count = true;
    else if (v.kind == kNotRepaired) unwritten = unwritten || v.detail.compare(0, 10, "its table ") != 0;
    else if (v.kind == kLeftOver || v.kind == kRemoved) continue;
    else if (v.kind != kOk && v.kind != kMadeAgain && v.kind != kCountCorrected && v.kind != kNotChecked)
      (is_table(v) ? table : index) = true;
  }
  std::string text;
  // Clauses are joined by "; ", and the text stays empty when no verdict calls for action.
  const auto add = [&](const std::string& clause) { text += (text.empty() ? "" : "; ") + clause; };
  if (cut_short)
    add("starting varnholt on the ledger finishes what was cut short (a pack also varnholt-setup --repair " + dir + ")");
  if (count)
    add("varnholt-setup --repair " + dir +
        " makes the header count the records past its count, which every index holds, writing no record");
  if (index) add("varnholt-setup --repair " + dir + " makes the indexes again from their tables");
  if (unwritten) add("what could not be made stays as it was: run varnholt-setup --repair " + dir + " again once the cause is mended");
  if (table) add("a table that is missing or damaged must come back from a backup (one that is read-only must be made writable)");
  if (log_cut_short) add("varnholt-setup --repair " + dir + " cuts off the end of " + ledger::kAuditLogName + " that a write cut short");
  if (log_damaged)
    add(std::string("a damaged ") + ledger::kAuditLogName +
        ", or one that the tables no longer agree with, cannot be repaired: restore the ledger from a backup");
  return text;
}

std::string ledger_path(const std::string& dir, const std::string& file) {
  return dbase::find_file_nocase(dir + "/" + file);
}

bool file_exists(const std::string& path) {
  struct stat st;
  // Anything under that name counts, a folder included. Any failure of stat gives false, so a file
  // in a folder that cannot be searched also appears missing.
  return stat(path.c_str(), &st) == 0;
}

// This asks about permission without opening the file, and access judges by the real user, not the
// effective one.
bool writable(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

bool is_folder(const std::string& dir) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder is accepted.
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int no_folder(const std::string& dir) {
  std::fprintf(stderr, "varnholt-setup: there is no folder %s\n", dir.c_str());
  return kExitNoFolder;
}

void quiet_library() {
  dbase::set_error_handler([](int code, const std::vector<std::string>& extra) {
    // errno is saved at once, because later calls may change it before reported_fault puts it into
    // words.
    g_reported.push_back({code, extra, errno});
  });
  dbase::set_notice_handler([](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::printf("varnholt-setup: %s\n", line.c_str());
  });
}

void clear_reported() { g_reported.clear(); }

std::string reported_fault() {
  if (g_reported.empty()) return "";
  const Reported& r = g_reported.back();
  std::string text = "error " + std::to_string(r.code);
  if (const char* t = dbase::error_text(r.code); *t) text += std::string(", ") + t;
  // A file that did not open: what stands under its name when it is not a file, else why.
  if (r.code == dbase::kErrOpen && r.extra.size() > 1) text += " (" + r.extra[1] + ")";
  else if (r.code == dbase::kErrOpen && r.error_number != 0)
    text += std::string(" (") + std::strerror(r.error_number) + ")";
  return text;
}

int reported_code() { return g_reported.empty() ? 0 : g_reported.back().code; }

std::string wrong_key(const dbase::Index& index, const ledger::IndexRequirement& need) {
  // The field is tested before the type, so an index on another field is described by its
  // expression. A number is needed only in the sense of not being a text: key types other than 'C'
  // satisfy 'N'.
  if (!names_field(index.expression(), need.expression))
    return "its key is " + index.expression() + ", which does not give the order of " + need.expression;
  if (need.key_type == 'N' && index.key_type() == 'C')
    return "its key " + index.expression() + " is a text, where the order needs a number";
  if (need.key_type == 'C' && index.key_type() != 'C')
    return "its key " + index.expression() + " is a number, where the order needs a text";
  return "";
}

std::string open_fault() {
  const int code = reported_code();
  // This relies on the expression error codes forming one unbroken range from the first constant
  // to the last.
  if (code >= dbase::kErrExprDatabase && code <= dbase::kErrExprParams)
    return "its key expression does not fit its table (" + reported_fault() + ")";
  return reported_fault();
}

std::string count_of(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool names_field(const std::string& expression, const std::string& field) {
  // Only the expression is raised to capitals, so field must be given in capitals.
  std::string upper = expression;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The field must stand as a whole word. In "UPDATE+DATE" the first DATE follows a P and is
  // refused; the search goes on one character later and accepts the second, which follows a plus
  // sign and ends the text. "DATE_2" is refused because of the underscore.
  for (std::size_t at = upper.find(field); at != std::string::npos; at = upper.find(field, at + 1)) {
    const std::size_t end = at + field.size();
    if ((at == 0 || !word_char(upper[at - 1])) && (end == upper.size() || !word_char(upper[end]))) return true;
  }
  return false;
}

}  // namespace setup
