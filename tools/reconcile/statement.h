// A bank statement as varnholt-reconcile reads it: its lines, each with its date, its signed
// amount in pence (money in positive), its description and reference, and the closing
// balance where the file gives one. Three readers fill it: CSV with a header row, QIF
// (!Type:Bank) and OFX (the XML form and the older SGML form).
//
// A reader stops at the first line it cannot read and says which line and why; the caller
// stops before it writes anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace reconcile {

struct StatementLine {
  int line = 0;            // the line of the file the entry begins on (1 first)
  long day = 0;            // days since 1 January 1970
  long long pence = 0;     // money in positive, money out negative
  std::string description;
  std::string reference;   // a cheque number or reference the file names as such; may be empty
};

struct Statement {
  std::vector<StatementLine> lines;
  std::optional<long long> closing_pence;  // the file's own closing balance, when it has one
};

// Where and why a file could not be read.
struct ReadFailure {
  int line = 0;
  std::string reason;
};

// Which column of a CSV file holds what, by header name. Empty: found by the common names.
struct CsvColumns {
  std::string date, amount, paid_in, paid_out, description, reference, balance;
};

// Parses "--columns date=Posted,amount=Value,..." (keys date, amount, in, out, description,
// reference, balance). False with *why when the text is not of that form.
bool parse_columns(const std::string& text, CsvColumns* columns, std::string* why);

// Each reader: true with the statement, or false with the failure.
bool read_csv(const std::string& text, const CsvColumns& columns, Statement* out, ReadFailure* failure);
bool read_qif(const std::string& text, Statement* out, ReadFailure* failure);
bool read_ofx(const std::string& text, Statement* out, ReadFailure* failure);

// Reads the file, choosing its reader by its contents: OFX when it has an OFX header or
// element, QIF when its first line is a !Type: line, CSV otherwise.
bool read_statement_text(const std::string& text, const CsvColumns& columns, Statement* out,
                         ReadFailure* failure);

// The pieces the readers share.
// A CSV file's rows (split by libcsv), each with the line it begins on; blank lines left out.
struct CsvRow {
  int line = 0;
  std::vector<std::string> fields;
};
bool csv_rows(const std::string& text, std::vector<CsvRow>* rows, ReadFailure* failure);
bool blank(const CsvRow& row);
// A header as compared: lower case, letters and digits only ("Paid In" -> "paidin").
std::string key(const std::string& header);
// "DD/MM/YYYY", "YYYY-MM-DD" or "DD Mon YYYY" (Jan..Dec in any case), a real date: the day
// number, or nullopt.
std::optional<long> parse_date(const std::string& text);
// The day number of a date; its reverse as "YYYY-MM-DD".
long day_number(int year, int month, int day);
std::string day_text(long day);
// An amount: an optional leading - or +, digits with or without thousands separators (in
// groups of three), at most two decimals, and optionally a trailing CR (money in) or DR (money
// out). In pence, or nullopt.
std::optional<long long> parse_amount(const std::string& text);
// Pence as "-1234.56".
std::string pence_text(long long pence);
std::string trim(const std::string& text);

}  // namespace reconcile
