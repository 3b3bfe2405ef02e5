/*
 * Turns the text of a rules file into Rule values, finds the first rule that fits a statement
 * line, and builds from the two the cash book items and their CASHB1 record images. A NewItem
 * keeps an index into the statement's lines and a pointer into the rules vector, so both vectors
 * must stay alive and unchanged while the items are used. The VAT rates must be loaded before
 * new_items, which looks up the rate of the rule's code.
 */
#include "tools/reconcile/rules.h"

#include <cctype>

#include "dbase/dbase.h"
#include "dbase/table.h"
#include "entry/vat.h"
#include "ledger/ledger.h"

namespace reconcile {
namespace {

std::string lower(const std::string& s) {
  std::string l;
  for (char c : s) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l;
}

// The limit of three characters keeps std::stoi within range. *value is written before the range
// test, so it counts only when the result is true: "12" with max 9 stores 12 and returns false.
bool whole_number(const std::string& text, int max, int* value) {
  const std::string t = trim(text);
  if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::stoi(t);
  return *value <= max;
}

}  // namespace

bool read_rules(const std::string& text, std::vector<Rule>* rules, ReadFailure* failure) {
  std::vector<CsvRow> rows;
  if (!csv_rows(text, &rows, failure)) return false;
  std::size_t first = 0;
  while (first < rows.size() && blank(rows[first])) ++first;
  if (first == rows.size()) return *failure = {1, "the file has no header row"}, false;
  int pattern = -1, nominal = -1, code = -1, details = -1;
  for (std::size_t i = 0; i < rows[first].fields.size(); ++i) {
    const std::string k = key(rows[first].fields[i]);
    int* column = k == "pattern" ? &pattern : k == "nominal" ? &nominal : k == "vatcode" ? &code
                : k == "details" ? &details : nullptr;
    // The first column of a name wins; a repeated header is passed over.
    if (column && *column < 0) *column = static_cast<int>(i);
  }
  if (pattern < 0 || nominal < 0 || code < 0)
    return *failure = {rows[first].line, "the header row needs the columns pattern, nominal and vat_code"}, false;
  // Earlier rules go only once the header is accepted. A bad row further down returns false with
  // the rules above it still in the vector, so use the vector only on true.
  rules->clear();
  for (std::size_t r = first + 1; r < rows.size(); ++r) {
    if (blank(rows[r])) continue;
    const std::vector<std::string>& f = rows[r].fields;
    // A row shorter than the header gives empty text for the columns it lacks. The test does not
    // catch a column of -1, which is why details is checked before the call.
    auto at = [&](int column) { return column < static_cast<int>(f.size()) ? f[column] : std::string(); };
    Rule rule;
    rule.line = rows[r].line;
    rule.pattern = trim(at(pattern));
    rule.details = details < 0 ? "" : trim(at(details));
    // Empty text is found in every description, so such a rule would cover each line that reaches
    // it.
    if (rule.pattern.empty()) return *failure = {rule.line, "the rule has no pattern"}, false;
    if (!whole_number(at(nominal), 999, &rule.nominal))
      return *failure = {rule.line, "the nominal account \"" + trim(at(nominal)) + "\" is not 0 to 999"}, false;
    if (!whole_number(at(code), 9, &rule.vat_code))
      return *failure = {rule.line, "the VAT code \"" + trim(at(code)) + "\" is not 0 to 9"}, false;
    rules->push_back(std::move(rule));
  }
  return true;
}

const Rule* rule_for(const std::vector<Rule>& rules, const StatementLine& line) {
  const std::string description = lower(line.description);
  for (const Rule& rule : rules)
    if (description.find(lower(rule.pattern)) != std::string::npos) return &rule;
  return nullptr;
}

std::vector<NewItem> new_items(const std::vector<StatementLine>& lines, const std::vector<std::size_t>& unmatched,
                               const std::vector<Rule>& rules) {
  std::vector<NewItem> items;
  for (std::size_t l : unmatched) {
    const Rule* rule = rule_for(rules, lines[l]);
    // A zero amount is neither received nor paid, so it makes no item even when a rule covers it.
    if (!rule || lines[l].pence == 0) continue;
    NewItem item;
    item.line = l;
    item.rule = rule;
    item.reference = lines[l].reference.substr(0, 6);
    item.details = (rule->details.empty() ? lines[l].description : rule->details).substr(0, 15);
    // The gross amount as its entry field holds it: the hundredths of the line's amount.
    const double gross = static_cast<double>(lines[l].pence < 0 ? -lines[l].pence : lines[l].pence) / 100.0;
    // One side gets the gross and the other 0: a line of -12000 pence goes in as 0 received and
    // 120.00 paid.
    const entry::WorkedAmounts worked = entry::split_gross_amounts(lines[l].pence > 0 ? gross : 0,
                                                                   lines[l].pence < 0 ? gross : 0,
                                                                   entry::vat_rate(rule->vat_code));
    item.net_received = worked.net_received.value_or(0);
    item.vat_received = worked.vat_received.value_or(0);
    item.net_paid = worked.net_paid.value_or(0);
    item.vat_paid = worked.vat_paid.value_or(0);
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<std::string> item_records(const std::vector<NewItem>& items, const std::vector<StatementLine>& lines,
                                      int cash_book, int period) {
  using namespace ledger;
  std::vector<std::string> records;
  dbase::select_table(CASHB1);
  dbase::Table* table = dbase::table_object(CASHB1);
  if (!table || dbase::selected_table() != CASHB1) return records;
  for (const NewItem& item : items) {
    if (dbase::go_record(0) != 0) return {};
    const std::string date = day_text(lines[item.line].day);  // YYYY-MM-DD
    // The chain stops at the first write that fails. The date loses its dashes on the way:
    // "2024-03-05" becomes "20240305".
    const bool ok = dbase::write_field(CASHREF2, item.reference) == 0 &&
                    dbase::write_field_integer(CB_NO, cash_book) == 0 &&
                    dbase::write_field(DATE, date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2)) == 0 &&
                    dbase::write_field_integer(PERIOD, period) == 0 && dbase::write_field(DETAILS, item.details) == 0 &&
                    dbase::write_field_integer(VAT_CODE, item.rule->vat_code) == 0 &&
                    dbase::write_field(NETRECD, item.net_received) == 0 &&
                    dbase::write_field(VATRECD, item.vat_received) == 0 &&
                    dbase::write_field(NETPAID, item.net_paid) == 0 && dbase::write_field(VATPAID, item.vat_paid) == 0 &&
                    dbase::write_field_integer(NL_NO, item.rule->nominal) == 0 &&
                    dbase::write_field_integer(BANK_REC, period) == 0;
    // One failed item gives up the whole batch, so the caller gets a full set or none.
    if (!ok) {
      (void)dbase::go_record(0);
      return {};
    }
    // Copied out because the next go_record(0) blanks the buffer, and by length so that a zero
    // byte in the record does not end the copy.
    records.emplace_back(table->buffer(), table->layout().record_length);
  }
  (void)dbase::go_record(0);  // a blanked buffer belongs to no record: nothing is written
  return records;
}

}  // namespace reconcile
