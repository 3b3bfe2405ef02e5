// The QIF reader: a "!Type:Bank" line, then entries of one field a line (a letter and its
// value), each ended by a line "^". D is the date, T (or U) the amount, P the payee, M the
// memo, N the cheque number; the other letters of a bank entry are passed over.
#include <string>

#include "tools/reconcile/statement.h"

namespace reconcile {

bool read_qif(const std::string& text, Statement* out, ReadFailure* failure) {
  Statement s;
  StatementLine entry;
  bool open = false, has_date = false, has_amount = false, typed = false;
  std::string payee, memo;
  int number = 0;
  auto finish = [&](int at) -> bool {
    if (!has_date) return *failure = {entry.line, "the entry ended at line " + std::to_string(at) + " has no date (D)"}, false;
    if (!has_amount) return *failure = {entry.line, "the entry ended at line " + std::to_string(at) + " has no amount (T)"}, false;
    entry.description = payee.empty() ? memo : memo.empty() ? payee : payee + " " + memo;
    s.lines.push_back(entry);
    entry = StatementLine{};
    payee.clear(), memo.clear();
    open = has_date = has_amount = false;
    return true;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(text.substr(at, end - at));
    at = end + 1;
    ++number;
    if (line.empty()) continue;
    if (!typed) {
      if (line.rfind("!Type:", 0) != 0 || trim(line.substr(6)) != "Bank")
        return *failure = {number, "the file does not begin with !Type:Bank"}, false;
      typed = true;
      continue;
    }
    if (line == "^") {
      if (open && !finish(number)) return false;
      continue;
    }
    if (line[0] == '!') return *failure = {number, "a second !Type section; only one bank account is read"}, false;
    if (!open) entry.line = number, open = true;
    const std::string value = trim(line.substr(1));
    switch (line[0]) {
      case 'D': {
        std::string date = value;
        // Some banks write the year after an apostrophe: 05/01'2026.
        for (char& c : date)
          if (c == '\'') c = '/';
        const std::optional<long> day = parse_date(date);
        if (!day) return *failure = {number, "the date \"" + value + "\" is not DD/MM/YYYY, YYYY-MM-DD or DD Mon YYYY"}, false;
        entry.day = *day;
        has_date = true;
        break;
      }
      case 'T':
      case 'U': {
        const std::optional<long long> pence = parse_amount(value);
        if (!pence) return *failure = {number, "the amount \"" + value + "\" is not an amount"}, false;
        entry.pence = *pence;
        has_amount = true;
        break;
      }
      case 'P': payee = value; break;
      case 'M': memo = value; break;
      case 'N': entry.reference = value; break;
      case 'C': case 'A': case 'L': case 'S': case 'E': case '$': case '%': break;
      default: return *failure = {number, std::string("the field letter ") + line[0] + " is not one of a bank entry"}, false;
    }
  }
  if (!typed) return *failure = {1, "the file does not begin with !Type:Bank"}, false;
  if (open && !finish(number)) return false;
  *out = std::move(s);
  return true;
}

}  // namespace reconcile
