/*
 * Turns the words after --history or --undo into an Arguments in a single pass, then checks what
 * the options must be together. Reading stops at the first fault, whose text is returned, so *out
 * may by then be partly filled. Zero numbers and an empty folder name stand for "not given", which
 * is why neither is accepted as a value.
 */
#include "tools/audit_args.h"

#include "tools/audit_view.h"
#include "tools/reconcile/statement.h"

namespace setup::audit {
namespace {

// Nine digits reach at most 999999999, below 2^31, so the sum in positive_number cannot overflow
// even a 32-bit long.
constexpr int kMostDigits = 9;

// A whole number from 1, of at most nine digits, all of text; 0 when it is not one.
long positive_number(const std::string& text) {
  if (text.empty() || text.size() > kMostDigits) return 0;
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::string read_arguments(Mode mode, const std::vector<std::string>& args, Arguments* out) {
  const std::string word = mode == Mode::kHistory ? "--history" : "--undo";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool history_only = arg == "--table" || arg == "--record" || arg == "--since";
    const bool undo_only = arg == "--entry";
    if (arg == "--wait") {
      out->wait = true;
      continue;
    }
    if (history_only || undo_only || arg == "--last") {
      if ((history_only && mode != Mode::kHistory) || (undo_only && mode != Mode::kUndo))
        return arg + " is no option of " + word;
      if (i + 1 >= args.size()) return arg + " needs a value";
      // The next word is the value whatever it looks like: "--last --wait" is refused as a bad
      // number, not read as two options.
      const std::string& value = args[++i];
      if (arg == "--table") {
        if (!(out->table = table_named(value)))
          return "--table takes OPTION1, CASHB1 or NAMES1, not \"" + value + "\"";
      } else if (arg == "--record") {
        if ((out->record = positive_number(value)) == 0)
          return "--record takes a record number from 1, not \"" + value + "\"";
      } else if (arg == "--since") {
        if (!(out->since = reconcile::parse_date(value)))
          return "--since takes a date as DD/MM/YYYY, YYYY-MM-DD or DD Mon YYYY, not \"" + value + "\"";
      } else if (arg == "--last") {
        // Given twice, the later --last wins, while --entry adds to a list.
        if ((out->last = positive_number(value)) == 0)
          return "--last takes a number of entries from 1, not \"" + value + "\"";
      } else {
        const long id = positive_number(value);
        if (id == 0) return "--entry takes the number of an entry of the audit log, not \"" + value + "\"";
        out->entries.push_back(static_cast<std::uint64_t>(id));
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return "unknown option " + arg + " of " + word;
    } else if (arg.empty()) {
      // An empty name would leave dir looking unset, and a second folder would then slip past the
      // check below.
      return "the folder name is empty";
    } else if (!out->dir.empty()) {
      return "one folder only, not both " + out->dir + " and " + arg;
    } else {
      out->dir = arg;
    }
  }
  if (out->dir.empty()) return word + " needs the folder of a ledger";
  if (mode == Mode::kUndo) {
    if (out->last == 0 && out->entries.empty()) return "--undo needs --last K or --entry ID";
    if (out->last != 0 && !out->entries.empty()) return "--undo takes --last K or --entry ID, not both";
  }
  return "";
}

}  // namespace setup::audit
