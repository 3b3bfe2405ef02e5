#include "entry/sheet_posting.h"

#include <cstring>
#include <string_view>

#include "dbase/dbase.h"
#include "entry/posting_journal.h"
#include "entry/posting_records.h"
#include "ledger/ledger.h"
#include "ledger/vat_returns.h"

namespace entry {
namespace {

using namespace ledger;

// The sheet's own fields and the line's, into the blanked record buffer.
void fill_record(const AnalysisSheet& sheet, const SheetLine& line, bool vat_line) {
  dbase::go_record(0);
  dbase::write_field(CASHREF2, std::string_view(sheet.reference, 6));
  dbase::write_field_integer(CB_NO, sheet.cash_book);
  dbase::write_field(DATE, std::string_view(sheet.date, 8));
  dbase::write_field_integer(PERIOD, sheet.period);
  dbase::write_field(DETAILS, vat_line ? std::string_view("VAT Recd/Paid") : std::string_view(line.details, 15));
  dbase::write_field_integer(VAT_CODE, line.vat_code);
  dbase::write_field(NETRECD, vat_line ? 0.0 : line.received);
  dbase::write_field(VATRECD, vat_line ? line.received : 0.0);
  dbase::write_field(NETPAID, vat_line ? 0.0 : line.paid);
  dbase::write_field(VATPAID, vat_line ? line.paid : 0.0);
  dbase::write_field_integer(NL_NO, line.nominal);
  dbase::write_field_integer(BANK_REC, 0);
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
    fill_record(sheet, line, n == kVatLineNumber);
    records.emplace_back(table->buffer(), table->layout().record_length);
    lines->push_back(n);
  }
  dbase::go_record(0);
  dbase::select_table(previous);
  return records;
}

PostingOutcome post_sheet(const AnalysisSheet& sheet) {
  PostingOutcome out;
  std::vector<int> lines;
  PostingJournal journal;
  journal.records = sheet_records(sheet, &lines);
  if (journal.records.empty()) return out;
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
