/*
 * Turns audit-log entries into lines of text and reads the log they come from. In entry_lines,
 * fields_of lays the ledger's field list over the stored bytes, and value formats each field,
 * taking names from a Names cache that the caller keeps from entry to entry. The bytes come from
 * the log and not from the tables, so their length is checked before an offset is used, and bytes
 * that do not fit are shown as one text. read_log and say_log_faults work as a pair: one fills a
 * LogRead, the other turns it into messages and a verdict for the exit status.
 */
#include "tools/audit_view.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "dbase/dbase.h"
#include "dbase/numeric.h"
#include "ledger/names.h"
#include "tools/reconcile/statement.h"

namespace setup::audit {
namespace {

struct Field {
  dbase::FieldSpec def;
  std::size_t offset;  // in the record, after the deletion flag
};

// The ledger's fields of the table the entry names, with their offsets; empty when the
// entry's records do not have the table's length (or it names no table of the ledger).
std::vector<Field> fields_of(const ledger::AuditEntry& e) {
  const std::optional<ledger::TableId> id = table_named(e.table);
  if (!id) return {};
  std::vector<Field> out;
  // Byte 0 is the deletion flag, so the first field starts at 1. Widths of 8 and 2 give offsets 1
  // and 9, and leave at on 11, the full record length.
  std::size_t at = 1;
  for (const dbase::FieldSpec& def : ledger::table_fields(*id)) {
    out.push_back({def, at});
    at += static_cast<std::size_t>(def.width);
  }
  // A pack has no after-image, so its first removed record is measured; a pack that removed
  // nothing passes with the expected length.
  const std::size_t length = e.kind == 'P' ? (e.removed.empty() ? at : e.removed[0].second.size()) : e.after.size();
  if (length != at || (e.kind == 'C' && e.before.size() != at)) return {};
  // One record of another length makes the whole pack show as plain bytes, so that removed_line
  // can use the offsets on each record without a check.
  for (const auto& [recno, bytes] : e.removed)
    if (bytes.size() != at) return {};
  return out;
}

// Bytes a terminal cannot show, as \xNN.
std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // A tab becomes \x09. Bytes from 0x80 up pass unchanged; the unsigned char keeps them from
    // comparing as negative and being escaped.
    if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string trimmed(const std::string& text, bool leading) {
  const std::size_t end = text.find_last_not_of(' ');
  // A text of blanks alone ends here, so the search for the first other character below always
  // finds one.
  if (end == std::string::npos) return "";
  const std::size_t begin = leading ? text.find_first_not_of(' ') : 0;
  return text.substr(begin, end + 1 - begin);
}

bool is_blank(const Field& f, const std::string& record) {
  return record.compare(f.offset, static_cast<std::size_t>(f.def.width), std::string(f.def.width, ' ')) == 0;
}

// The field's value as a reader wants it, with the name beside a cash book's or an account's
// number.
std::string value(const ledger::AuditEntry& e, const Field& f, const std::string& record, Names& names) {
  const std::string raw = record.substr(f.offset, static_cast<std::size_t>(f.def.width));
  std::string text = trimmed(raw, f.def.type != 'C');
  if (text.empty()) return "(blank)";
  // Works on raw, where the eight digits have fixed places: 20260201 becomes 2026-02-01. A value
  // that is not a valid date falls through and is shown as stored.
  if (f.def.type == 'D' && dbase::is_valid_date(raw))
    return raw.substr(0, 4) + "-" + raw.substr(4, 2) + "-" + raw.substr(6, 2);
  text = printable(text);
  if (e.table == ledger::table_name(ledger::TableId::kCashbook) && (f.def.name == "CB_NO" || f.def.name == "NL_NO")) {
    const long number = dbase::whole_number(dbase::parse_number(raw));
    const std::string name = f.def.name == "CB_NO" ? names.cash_book(number) : names.nominal(number);
    if (!name.empty()) text += " (" + name + ")";
  }
  return text;
}

std::string flag_word(char flag) { return flag == '*' ? "yes" : "no"; }

// "record 12: CASHREF2 100211, CB_NO 1 (Bank Account), ..." for a record a pack removed.
std::string removed_line(const ledger::AuditEntry& e, const std::vector<Field>& fields, long recno,
                         const std::string& bytes, Names& names) {
  std::string line = "record " + std::to_string(recno) + ":";
  // Without a field list the record is still shown, as one escaped text.
  if (fields.empty()) return line + " " + printable(bytes);
  bool first = true;
  for (const Field& f : fields) {
    // Blank fields are left out to keep the line short. The separator depends on what has been
    // printed, not on the field's position.
    if (is_blank(f, bytes)) continue;
    line += std::string(first ? " " : ", ") + f.def.name + " " + value(e, f, bytes, names);
    first = false;
  }
  return line;
}

std::string local_time_text(std::int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm tm{};
  // A time that cannot be turned into a local date is shown as its bare number of seconds.
  if (!localtime_r(&t, &tm)) return std::to_string(time);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

}  // namespace

std::optional<ledger::TableId> table_named(const std::string& name) {
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Cut after the upper-casing, so cashb1.dbf and CASHB1.DBF both become CASHB1. A name that is
  // nothing but .DBF is left as it is.
  if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".DBF") == 0) upper.resize(upper.size() - 4);
  for (ledger::TableId id : {ledger::TableId::kOptions, ledger::TableId::kCashbook, ledger::TableId::kNames})
    if (upper == ledger::table_name(id)) return id;
  return std::nullopt;
}

std::string what_happened(const ledger::AuditEntry& e) {
  switch (e.kind) {
    case 'A': return "added";
    case 'P': {
      const std::size_t k = e.removed.size();
      return "packed: " + std::to_string(k) + (k == 1 ? " record" : " records") + " removed";
    }
    case 'C':
      // A deletion or recall is a change in byte 0 alone, with all bytes from 1 on equal. The test
      // for empty comes first because compare from position 1 would throw on an empty string.
      if (e.before.size() == e.after.size() && !e.before.empty() && e.before.compare(1, std::string::npos, e.after, 1) == 0 &&
          e.before[0] != e.after[0])
        return e.after[0] == '*' ? "marked deleted" : "recalled";
      return "changed";
  }
  // The kind is a byte from the log, so it is escaped like other text.
  return std::string("of the unknown kind ") + printable(std::string(1, e.kind));
}

std::string entry_subject(const ledger::AuditEntry& e) {
  const std::string table = printable(e.table);
  return e.kind == 'P' ? table : table + " record " + std::to_string(e.recno);
}

// An unknown number is stored too, with an empty name, so it is not searched for again.
std::string Names::cash_book(long number) {
  const auto it = cash_books_.find(number);
  if (it != cash_books_.end()) return it->second;
  std::string name;
  // find_name leaves the table on the record it found, and field_text reads from there; nothing
  // may move the table between the two calls.
  if (ledger::find_name(ledger::NAM2, ledger::CASHB_NO, static_cast<double>(number)))
    name = trimmed(dbase::field_text(ledger::ALLNAMES), false);
  return cash_books_[number] = name;
}

std::string Names::nominal(long number) {
  const auto it = nominals_.find(number);
  if (it != nominals_.end()) return it->second;
  std::string name;
  if (ledger::find_name(ledger::NAM3, ledger::NOMINAL_NO, static_cast<double>(number)))
    name = trimmed(dbase::field_text(ledger::ALLNAMES), false);
  return nominals_[number] = name;
}

std::vector<std::string> entry_lines(const ledger::AuditEntry& e, Names& names) {
  std::vector<std::string> lines;
  const std::string actor = e.actor.empty() ? "(no name)" : printable(e.actor);
  lines.push_back("entry " + std::to_string(e.id) + " at " + local_time_text(e.time) + " by " + actor + ": " +
                  entry_subject(e) + " " + what_happened(e));
  // Empty here means that the bytes do not fit the ledger's fields, and each branch below has its
  // plain form for that case.
  const std::vector<Field> fields = fields_of(e);
  const std::string indent = "    ";
  // Handled first, since a pack keeps its records in removed and has no before or after bytes to
  // compare.
  if (e.kind == 'P') {
    for (const auto& [recno, bytes] : e.removed) lines.push_back(indent + removed_line(e, fields, recno, bytes, names));
    return lines;
  }
  if (fields.empty()) {
    // Bytes the ledger's fields do not describe.
    if (e.kind == 'C') lines.push_back(indent + "record: " + printable(e.before) + " -> " + printable(e.after));
    else lines.push_back(indent + "record: " + printable(e.after));
    return lines;
  }
  if (e.kind == 'A') {
    if (e.after[0] == '*') lines.push_back(indent + "deleted: yes");
    for (const Field& f : fields)
      if (!is_blank(f, e.after)) lines.push_back(indent + f.def.name + ": " + value(e, f, e.after, names));
    return lines;
  }
  // The deletion flag belongs to no field, so the loop over the fields would miss it.
  if (e.before[0] != e.after[0])
    lines.push_back(indent + "deleted: " + flag_word(e.before[0]) + " -> " + flag_word(e.after[0]));
  for (const Field& f : fields) {
    const std::size_t w = static_cast<std::size_t>(f.def.width);
    // Compares stored bytes, not formatted values, so a field whose padding alone changed still
    // gets a line.
    if (e.before.compare(f.offset, w, e.after, f.offset, w) == 0) continue;
    lines.push_back(indent + f.def.name + ": " + value(e, f, e.before, names) + " -> " + value(e, f, e.after, names));
  }
  return lines;
}

LogRead read_log() {
  LogRead log;
  const std::string path = dbase::find_file_nocase(ledger::kAuditLogName);
  // A missing log leaves result at 0, so callers test there before they look at result.
  log.there = dbase::file_system().exists(path);
  if (log.there) log.result = ledger::read_audit_log(path, &log.read);
  return log;
}

std::string broken_entry(const ledger::AuditRead& read) {
  return "entry " + std::to_string(read.broken_at);
}

bool say_log_faults(const LogRead& log, const char* tool) {
  if (!log.there) return false;
  const ledger::AuditRead& r = log.read;
  // A non-zero result with no broken entry means that reading itself failed. With a broken entry
  // the entries before it are usable, and the next case names it.
  if (log.result != 0 && r.broken_at < 0) {
    std::fprintf(stderr, "%s: %s cannot be read: %s\n", tool, ledger::kAuditLogName, r.fault.c_str());
    return true;
  }
  if (r.broken_at >= 0) {
    std::fprintf(stderr, "%s: %s is damaged at %s (%s); only the entries before it are shown\n", tool,
                 ledger::kAuditLogName, broken_entry(r).c_str(), r.fault.c_str());
    return true;
  }
  // A torn end is reported but still returns false, so it does not change the exit status.
  if (r.torn_tail)
    std::fprintf(stderr, "%s: %s ends in a write cut short after its last whole entry; the entries before it are shown\n",
                 tool, ledger::kAuditLogName);
  return false;
}

long local_day(std::int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm tm{};
  // Falls back to whole days of 86400 seconds, without the local time zone: 172800 gives day 2.
  if (!localtime_r(&t, &tm)) return time / 86400;
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  return reconcile::day_number(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

}  // namespace setup::audit
