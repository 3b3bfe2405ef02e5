// The OFX reader: the STMTTRN entries of a statement, with DTPOSTED, TRNAMT, NAME, MEMO and
// CHECKNUM (or REFNUM), and the closing balance LEDGERBAL/BALAMT. The XML form (OFX 2) is
// parsed by pugixml; the older SGML form (OFX 1), whose elements need not be closed, by the
// small reader below.
#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <string>

#include "tools/reconcile/statement.h"

namespace reconcile {
namespace {

int line_at(const std::string& text, std::ptrdiff_t offset) {
  if (offset < 0) return 0;
  const std::size_t end = std::min(static_cast<std::size_t>(offset), text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

// One STMTTRN's values by element name, and the line it begins on.
struct Entry {
  int line = 0;
  std::map<std::string, std::string> values;
};

bool entry_line(const Entry& e, StatementLine* line, ReadFailure* failure) {
  line->line = e.line;
  auto value = [&](const char* name) {
    const auto it = e.values.find(name);
    return it == e.values.end() ? std::string() : trim(it->second);
  };
  const std::string posted = value("DTPOSTED"), amount = value("TRNAMT");
  if (posted.empty()) return *failure = {e.line, "the STMTTRN has no DTPOSTED"}, false;
  if (amount.empty()) return *failure = {e.line, "the STMTTRN has no TRNAMT"}, false;
  // YYYYMMDD, perhaps followed by the time and the zone.
  std::optional<long> day;
  if (posted.size() >= 8 && posted.find_first_not_of("0123456789") >= 8)
    day = parse_date(posted.substr(0, 4) + "-" + posted.substr(4, 2) + "-" + posted.substr(6, 2));
  if (!day) return *failure = {e.line, "the DTPOSTED \"" + posted + "\" is not a date YYYYMMDD"}, false;
  const std::optional<long long> pence = parse_amount(amount);
  if (!pence) return *failure = {e.line, "the TRNAMT \"" + amount + "\" is not an amount"}, false;
  line->day = *day;
  line->pence = *pence;
  const std::string name = value("NAME"), memo = value("MEMO");
  line->description = name.empty() ? memo : memo.empty() ? name : name + " " + memo;
  line->reference = value("CHECKNUM").empty() ? value("REFNUM") : value("CHECKNUM");
  return true;
}

bool read_ofx_xml(const std::string& text, Statement* out, ReadFailure* failure) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default);
  if (!parsed) return *failure = {line_at(text, parsed.offset), std::string("the XML cannot be read: ") + parsed.description()}, false;
  Statement s;
  for (const pugi::xpath_node& node : doc.select_nodes("//STMTTRN")) {
    Entry e;
    e.line = line_at(text, node.node().offset_debug());
    for (const pugi::xml_node& child : node.node().children()) e.values[child.name()] = child.child_value();
    StatementLine line;
    if (!entry_line(e, &line, failure)) return false;
    s.lines.push_back(std::move(line));
  }
  if (const pugi::xpath_node bal = doc.select_node("//LEDGERBAL/BALAMT")) {
    const std::optional<long long> pence = parse_amount(bal.node().child_value());
    if (!pence) return *failure = {line_at(text, bal.node().offset_debug()), "the BALAMT is not an amount"}, false;
    s.closing_pence = pence;
  }
  *out = std::move(s);
  return true;
}

// The SGML form: after the header lines ("KEY:VALUE"), tags; an element's value runs from its
// tag to the next '<', and its closing tag may be left out. Only STMTTRN and LEDGERBAL are
// aggregates this reader looks into.
bool read_ofx_sgml(const std::string& text, Statement* out, ReadFailure* failure) {
  Statement s;
  std::size_t at = text.find('<');
  if (at == std::string::npos) return *failure = {1, "the OFX file has no elements"}, false;
  bool in_entry = false, in_balance = false;
  Entry e;
  while (at != std::string::npos && at < text.size()) {
    const std::size_t close = text.find('>', at);
    const std::size_t next_open = text.find('<', at + 1);
    if (close == std::string::npos || (next_open != std::string::npos && next_open < close))
      return *failure = {line_at(text, static_cast<std::ptrdiff_t>(at)), "a tag has no closing >"}, false;
    const std::string tag = text.substr(at + 1, close - at - 1);
    const std::size_t value_end = next_open == std::string::npos ? text.size() : next_open;
    const std::string value = trim(text.substr(close + 1, value_end - close - 1));
    const int line = line_at(text, static_cast<std::ptrdiff_t>(at));
    if (tag.empty() || tag.find_first_of(" \t\r\n") != std::string::npos)
      return *failure = {line, "\"<" + tag + ">\" is not a tag"}, false;
    if (tag == "STMTTRN") {
      if (in_entry) return *failure = {line, "a STMTTRN begins inside another"}, false;
      in_entry = true;
      e = Entry{};
      e.line = line;
    } else if (tag == "/STMTTRN") {
      if (!in_entry) return *failure = {line, "a /STMTTRN closes no STMTTRN"}, false;
      StatementLine entry;
      if (!entry_line(e, &entry, failure)) return false;
      s.lines.push_back(std::move(entry));
      in_entry = false;
    } else if (tag == "LEDGERBAL") {
      in_balance = true;
    } else if (tag == "/LEDGERBAL") {
      in_balance = false;
    } else if (tag[0] != '/') {
      if (in_entry) {
        e.values[tag] = value;
      } else if (in_balance && tag == "BALAMT") {
        const std::optional<long long> pence = parse_amount(value);
        if (!pence) return *failure = {line, "the BALAMT \"" + value + "\" is not an amount"}, false;
        s.closing_pence = pence;
      }
    }  // any other closing tag: the element it closes has been read already
    at = next_open;
  }
  if (in_entry) return *failure = {e.line, "the STMTTRN is not closed"}, false;
  *out = std::move(s);
  return true;
}

}  // namespace

bool read_ofx(const std::string& text, Statement* out, ReadFailure* failure) {
  const std::size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (first != std::string::npos && text.compare(first, 5, "<?xml") == 0) return read_ofx_xml(text, out, failure);
  return read_ofx_sgml(text, out, failure);
}

bool read_statement_text(const std::string& text, const CsvColumns& columns, Statement* out,
                         ReadFailure* failure) {
  const std::size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (first == std::string::npos) return *failure = {1, "the file is empty"}, false;
  if (text.compare(first, 10, "OFXHEADER:") == 0 || text.compare(first, 5, "<?xml") == 0 ||
      text.compare(first, 5, "<OFX>") == 0)
    return read_ofx(text, out, failure);
  if (text[first] == '!') return read_qif(text, out, failure);
  return read_csv(text, columns, out, failure);
}

}  // namespace reconcile
