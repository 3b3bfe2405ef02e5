#include "entry/sheet_posting.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "dbase/dbase.h"
#include "entry/posting_journal.h"
#include "entry/posting_records.h"
#include "ledger/ledger.h"
#include "ledger/vat_returns.h"

namespace entry {
namespace {

using namespace ledger;

// One field of a cash-book record and what goes into it: a text, or else a number.
struct FieldValue {
  dbase::FieldHandle field;
  const char* name;
  std::optional<std::string_view> text;
  double number;
};

// The sheet's own fields and the line's, into the blanked record buffer. False at the first
// that fails, with the error box shown: the buffer that cannot be let go (the table library
// says why), or a field the table lacks, said at start-up and said again here, since the
// record would go into the cash book without it.
bool fill_record(const AnalysisSheet& sheet, const SheetLine& line, bool vat_line) {
  if (dbase::go_record(0) != 0) return false;
  const std::string_view details = vat_line ? std::string_view("VAT Recd/Paid") : std::string_view(line.details, 15);
  const FieldValue values[] = {
      {CASHREF2, "CASHREF2", std::string_view(sheet.reference, 6), 0},
      {CB_NO, "CB_NO", {}, static_cast<double>(sheet.cash_book)},
      {DATE, "DATE", std::string_view(sheet.date, 8), 0},
      {PERIOD, "PERIOD", {}, static_cast<double>(sheet.period)},
      {DETAILS, "DETAILS", details, 0},
      {VAT_CODE, "VAT_CODE", {}, static_cast<double>(line.vat_code)},
      {NETRECD, "NETRECD", {}, vat_line ? 0.0 : line.received},
      {VATRECD, "VATRECD", {}, vat_line ? line.received : 0.0},
      {NETPAID, "NETPAID", {}, vat_line ? 0.0 : line.paid},
      {VATPAID, "VATPAID", {}, vat_line ? line.paid : 0.0},
      {NL_NO, "NL_NO", {}, static_cast<double>(line.nominal)},
      {BANK_REC, "BANK_REC", {}, 0},
  };
  for (const FieldValue& v : values) {
    const int written = v.text ? dbase::write_field(v.field, *v.text) : dbase::write_field(v.field, v.number);
    if (written != 0) {
      dbase::report_error(dbase::kErrFieldName, {v.name});
      return false;
    }
  }
  return true;
}

std::vector<int> filled_lines(const AnalysisSheet& sheet) {
  std::vector<int> lines;
  for (int n = 1; n <= kVatLineNumber; ++n)
    if (line_filled(sheet_line(sheet, n))) lines.push_back(n);
  return lines;
}

}  // namespace

std::vector<std::string> sheet_records(const AnalysisSheet& sheet, std::vector<int>* lines) {
  std::vector<std::string> records;
  lines->clear();
  dbase::Table* table = dbase::table_object(CASHB1);
  if (!table) return records;
  const int previous = dbase::select_table(CASHB1);
  for (int n = 1; n <= kVatLineNumber; ++n) {
    const SheetLine& line = sheet_line(sheet, n);
    if (!line_filled(line)) continue;
    if (!fill_record(sheet, line, n == kVatLineNumber)) break;  // reported
    records.emplace_back(table->buffer(), table->layout().record_length);
    lines->push_back(n);
  }
  (void)dbase::go_record(0);  // a blanked buffer belongs to no record: nothing is written
  dbase::select_table(previous);
  return records;
}

PostingOutcome post_sheet(const AnalysisSheet& sheet) {
  PostingOutcome out;
  std::vector<int> lines;
  PostingJournal journal;
  const std::vector<int> filled = filled_lines(sheet);
  if (filled.empty() || !dbase::table_object(CASHB1)) return out;
  journal.records = sheet_records(sheet, &lines);
  if (lines.size() < filled.size()) {  // a record could not be built: none is posted
    out.failed = true;
    out.not_posted = filled;
    return out;
  }
  std::vector<FiledReturn> returns;
  if (read_filed_returns(&returns) != 0) {
    out.refused = kVatReturnsUnreadable;
  } else if (const FiledReturn* locked = locked_return_for(returns, sheet.period)) {
    out.refused = period_locked_text(sheet.period, *locked);
  }
  if (!out.refused.empty()) {
    out.not_posted = lines;
    return out;
  }
  dbase::select_table(CASHB1);
  journal.count_before = dbase::record_count();
  journal.record_length = static_cast<int>(journal.records.front().size());
  if (write_journal(journal) != 0) {
    out.failed = true;
    out.not_posted = lines;
    return out;
  }
  const long appended = append_records(journal, 0);
  // What the table holds decides what is posted (an append that failed counts nothing).
  const long posted = dbase::record_count() - journal.count_before;
  out.failed = appended < static_cast<long>(journal.records.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    (static_cast<long>(i) < posted ? out.posted : out.not_posted).push_back(lines[i]);
  if (posted > 0) out.first_record = journal.count_before + 1;
  remove_journal();
  return out;
}

}  // namespace entry
