// The CSV reader: a header row naming the columns, then one statement line a row. The fields
// are split by libcsv; this file finds the columns and reads each row's values.
#include <csv.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "tools/reconcile/statement.h"

namespace reconcile {
namespace {

using Row = CsvRow;

// What libcsv hands over, gathered into rows with the line each row began on.
// A row begins on the first line after the line the row before it ended on that is not
// blank (libcsv passes blank lines over); a quoted field may carry it over several lines.
struct Gather {
  std::vector<std::string> lines;  // the file's lines, for finding where a row began
  std::vector<Row> rows;
  Row current;
  int line = 1;        // the line being fed
  int next_start = 1;  // the line after the last row's end
  bool in_row = false;

  int row_start() const {
    int n = next_start;
    while (n < static_cast<int>(lines.size()) && trim(lines[n - 1]).empty()) ++n;
    return n;
  }
};

void on_field(void* data, std::size_t size, void* gather) {
  Gather* g = static_cast<Gather*>(gather);
  if (!g->in_row) g->current.line = g->row_start(), g->in_row = true;
  g->current.fields.emplace_back(static_cast<const char*>(data), size);
}

void on_row(int, void* gather) {
  Gather* g = static_cast<Gather*>(gather);
  if (!g->in_row) g->current.line = g->row_start();
  g->rows.push_back(std::move(g->current));
  g->current = Row{};
  g->in_row = false;
  g->next_start = g->line + 1;
}

}  // namespace

std::string key(const std::string& header) {
  std::string k;
  for (char c : header)
    if (std::isalnum(static_cast<unsigned char>(c))) k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return k;
}

namespace {

// The common names banks give each column, compared as key() makes them.
const std::map<std::string, std::vector<std::string>>& common_names() {
  static const std::map<std::string, std::vector<std::string>> kNames = {
      {"date", {"date", "transactiondate", "postingdate", "posteddate", "valuedate", "datetime"}},
      {"amount", {"amount", "value", "transactionamount", "amountgbp", "amountgbp", "sum"}},
      {"in", {"paidin", "moneyin", "credit", "credits", "creditamount", "in", "receipts"}},
      {"out", {"paidout", "moneyout", "debit", "debits", "debitamount", "out", "payments", "withdrawals"}},
      {"description", {"description", "transactiondescription", "details", "narrative", "memo", "payee", "name",
                       "particulars"}},
      {"reference", {"reference", "ref", "chequenumber", "chequeno", "cheque", "checknumber", "transactionreference"}},
      {"balance", {"balance", "runningbalance", "balancegbp"}},
  };
  return kNames;
}

// The column of `role`: the one named by --columns, else the first header with a common name
// of the role. -1 when there is none; *why when --columns names a header the file lacks.
int column_of(const std::vector<std::string>& headers, const std::string& role, const std::string& named,
              std::string* why) {
  if (!named.empty()) {
    for (std::size_t i = 0; i < headers.size(); ++i)
      if (key(headers[i]) == key(named)) return static_cast<int>(i);
    *why = "the header row has no column \"" + named + "\"";
    return -1;
  }
  for (const std::string& name : common_names().at(role))
    for (std::size_t i = 0; i < headers.size(); ++i)
      if (key(headers[i]) == name) return static_cast<int>(i);
  return -1;
}

struct Columns {
  int date = -1, amount = -1, in = -1, out = -1, description = -1, reference = -1, balance = -1;
};

bool find_columns(const std::vector<std::string>& headers, const CsvColumns& named, Columns* c, std::string* why) {
  c->date = column_of(headers, "date", named.date, why);
  c->amount = column_of(headers, "amount", named.amount, why);
  c->in = column_of(headers, "in", named.paid_in, why);
  c->out = column_of(headers, "out", named.paid_out, why);
  c->description = column_of(headers, "description", named.description, why);
  c->reference = column_of(headers, "reference", named.reference, why);
  c->balance = column_of(headers, "balance", named.balance, why);
  if (!why->empty()) return false;
  if (c->reference == c->description) c->reference = -1;
  if (c->date < 0) return *why = "the header row has no date column (--columns date=NAME names it)", false;
  if (c->amount < 0 && (c->in < 0 || c->out < 0))
    return *why = "the header row has no amount column, nor paid-in and paid-out columns (--columns names them)",
           false;
  return true;
}

std::string field(const Row& row, int column) {
  return column >= 0 && column < static_cast<int>(row.fields.size()) ? row.fields[column] : std::string();
}

}  // namespace

bool blank(const CsvRow& row) {
  for (const std::string& f : row.fields)
    if (!trim(f).empty()) return false;
  return true;
}

namespace {

// One row's line; false with *why.
bool read_row(const Row& row, const Columns& c, StatementLine* line, std::optional<long long>* balance,
              std::string* why) {
  line->line = row.line;
  const std::string date = field(row, c.date);
  const std::optional<long> day = parse_date(date);
  if (!day) return *why = "the date \"" + trim(date) + "\" is not DD/MM/YYYY, YYYY-MM-DD or DD Mon YYYY", false;
  line->day = *day;
  if (c.amount >= 0) {
    const std::string amount = field(row, c.amount);
    const std::optional<long long> pence = parse_amount(amount);
    if (!pence) return *why = "the amount \"" + trim(amount) + "\" is not an amount", false;
    line->pence = *pence;
  } else {
    const std::string in = trim(field(row, c.in)), out = trim(field(row, c.out));
    if (in.empty() == out.empty())
      return *why = in.empty() ? "neither the paid-in nor the paid-out column has an amount"
                               : "both the paid-in and the paid-out column have an amount",
             false;
    const std::optional<long long> pence = parse_amount(in.empty() ? out : in);
    if (!pence || *pence < 0)
      return *why = "the amount \"" + (in.empty() ? out : in) + "\" is not an amount of money in or out", false;
    line->pence = in.empty() ? -*pence : *pence;
  }
  line->description = trim(field(row, c.description));
  line->reference = trim(field(row, c.reference));
  if (c.balance >= 0 && !trim(field(row, c.balance)).empty()) {
    const std::optional<long long> b = parse_amount(field(row, c.balance));
    if (!b) return *why = "the balance \"" + trim(field(row, c.balance)) + "\" is not an amount", false;
    *balance = b;
  }
  return true;
}

}  // namespace

bool parse_columns(const std::string& text, CsvColumns* columns, std::string* why) {
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t comma = text.find(',', at);
    const std::string pair = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    const std::size_t eq = pair.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == pair.size())
      return *why = "--columns takes KEY=HEADER pairs separated by commas", false;
    const std::string k = pair.substr(0, eq), v = pair.substr(eq + 1);
    std::string* into = k == "date"          ? &columns->date
                        : k == "amount"      ? &columns->amount
                        : k == "in"          ? &columns->paid_in
                        : k == "out"         ? &columns->paid_out
                        : k == "description" ? &columns->description
                        : k == "reference"   ? &columns->reference
                        : k == "balance"     ? &columns->balance
                                             : nullptr;
    if (!into)
      return *why = "--columns knows date, amount, in, out, description, reference and balance, not " + k, false;
    *into = v;
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return true;
}

bool csv_rows(const std::string& text, std::vector<CsvRow>* rows, ReadFailure* failure) {
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0)
    return *failure = {0, "the CSV reader could not start"}, false;
  Gather g;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = text.find('\n', at);
    g.lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  // Line by line, so that each row knows the line it began on.
  std::size_t at = 0;
  bool ok = true;
  while (at < text.size() && ok) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (csv_parse(&parser, text.data() + at, end - at, on_field, on_row, &g) != end - at) ok = false;
    if (ok && end <= text.size() && text[end - 1] == '\n') ++g.line;
    at = end;
  }
  if (ok && csv_fini(&parser, on_field, on_row, &g) != 0) ok = false;
  if (!ok) {
    const std::string reason = csv_strerror(csv_error(&parser));
    csv_free(&parser);
    return *failure = {g.in_row ? g.current.line : g.row_start(), "the CSV cannot be read: " + reason}, false;
  }
  csv_free(&parser);
  *rows = std::move(g.rows);
  return true;
}

bool read_csv(const std::string& text, const CsvColumns& named, Statement* out, ReadFailure* failure) {
  Gather g;
  if (!csv_rows(text, &g.rows, failure)) return false;
  std::size_t first = 0;
  while (first < g.rows.size() && blank(g.rows[first])) ++first;
  if (first == g.rows.size()) return *failure = {1, "the file has no header row"}, false;
  Columns c;
  std::string why;
  if (!find_columns(g.rows[first].fields, named, &c, &why)) return *failure = {g.rows[first].line, why}, false;
  Statement s;
  long last_balance_day = 0;
  for (std::size_t i = first + 1; i < g.rows.size(); ++i) {
    if (blank(g.rows[i])) continue;
    StatementLine line;
    std::optional<long long> balance;
    if (!read_row(g.rows[i], c, &line, &balance, &why)) return *failure = {g.rows[i].line, why}, false;
    // The closing balance is the balance of the latest day's last line in the file.
    if (balance && (!s.closing_pence || line.day >= last_balance_day)) {
      s.closing_pence = balance;
      last_balance_day = line.day;
    }
    s.lines.push_back(std::move(line));
  }
  *out = std::move(s);
  return true;
}

}  // namespace reconcile
