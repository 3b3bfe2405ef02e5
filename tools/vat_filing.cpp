/*
 * Writes, lists and unlocks the records of VATRET.DBF, working through the table library's
 * selected table and current record. Each of the three entry points first reads the filed returns
 * into a vector and decides from that copy. The two that write then open the table, which selects
 * it, move to a record, set fields and flush, in that order. Failure is judged both by return
 * values and by whether engine_errors has grown since just before the writes.
 */
#include "tools/vat_filing.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "dbase/dbase.h"
#include "entry/posting_journal.h"
#include "ledger/vat_returns.h"
#include "platform/clock.h"
#include "reports/report_formats.h"

namespace tools::vat {
namespace {

using ledger::FiledReturn;

// Box n is at index n - 1, the same order as VatReturn::boxes, so one index serves both.
constexpr const char* kBoxFields[9] = {"BOX1", "BOX2", "BOX3", "BOX4", "BOX5", "BOX6", "BOX7", "BOX8", "BOX9"};

std::string periods_text(int from, int to) {
  return "periods " + std::to_string(from) + " to " + std::to_string(to);
}

// VATRET.DBF made empty under another name and renamed into place. 0, or -1 (reported).
int make_returns_table() {
  dbase::FileSystem& fs = dbase::file_system();
  // A VATRET.NEW left by a run that ended before its rename is cleared first, so the table is
  // always created afresh.
  if (fs.exists(kNewVatReturnsFile) && fs.remove(kNewVatReturnsFile) != 0) {
    dbase::report_error(dbase::kErrRemove, {kNewVatReturnsFile});
    return -1;
  }
  if (dbase::Table::create(kNewVatReturnsFile, ledger::vat_return_fields()) != 0) return -1;
  if (fs.rename(kNewVatReturnsFile, ledger::kVatReturnsFile) != 0) {
    dbase::report_error(dbase::kErrCreate, {ledger::kVatReturnsFile});
    fs.remove(kNewVatReturnsFile);
    return -1;
  }
  // Syncing the directory after the rename puts the new name on disk before file_return adds a
  // record to the table.
  fs.sync_directory(ledger::kVatReturnsFile);
  return 0;
}

// VATRET opened through the table library under its whole-file lock and selected: its number,
// or -1 (reported).
int open_returns_table() { return dbase::open_table(ledger::kVatReturnsTable, true); }

// The returns of VATRET.DBF; false after a reported failure.
bool filed_returns(std::vector<FiledReturn>* returns) { return ledger::read_filed_returns(returns) == 0; }

}  // namespace

// Refusals come before anything is written. *filed is set only once the table is open, and it is
// also set when a later step fails, so use it only after kExitDone.
int file_return(const Command& cmd, const VatReturn& r, const std::string& period_key, std::string* filed) {
  if (dbase::file_system().exists(entry::kJournalFile)) {
    cmd.error("a sheet posting was cut short (%s); start Varnholt once to finish it, then file. Nothing was filed",
              entry::kJournalFile);
    return kExitUsage;
  }
  std::vector<FiledReturn> returns;
  if (!filed_returns(&returns)) return kExitFailed;
  for (const FiledReturn& f : returns) {
    // Both ranges include their ends, so sharing one period is an overlap. With 1 to 3 locked, 3
    // to 5 is refused (1 <= 5 and 3 <= 3), while 4 to 6 passes because 4 <= 3 is false. An
    // unlocked return does not count, so its periods can be filed again as a further record.
    if (f.locked && f.from_per <= r.periods.to && r.periods.from <= f.to_per) {
      cmd.error("%s overlap the locked return of %s filed %s; nothing was filed",
                periods_text(r.periods.from, r.periods.to).c_str(), periods_text(f.from_per, f.to_per).c_str(),
                platform::date_ddmmyy(f.filed).c_str());
      return kExitUsage;
    }
  }
  // The name is looked up without regard to case, so that an existing table spelt differently is
  // used rather than a second one made.
  if (!dbase::file_system().exists(dbase::find_file_nocase(ledger::kVatReturnsFile)) && make_returns_table() != 0)
    return kExitFailed;
  if (open_returns_table() < 0) return kExitFailed;
  *filed = platform::clock_date_text();
  if (dbase::go_record(0) != 0) return kExitFailed;
  const int errors = engine_errors();
  // Failures are added up instead of stopping at the first, so every field is tried before the
  // record is given up.
  int failed = 0;
  failed += dbase::write_field_integer(dbase::field_by_name("FROM_PER"), r.periods.from) != 0;
  failed += dbase::write_field_integer(dbase::field_by_name("TO_PER"), r.periods.to) != 0;
  failed += dbase::write_field(dbase::field_by_name("FILED"), *filed) != 0;
  failed += dbase::write_field(dbase::field_by_name("PERIODKEY"), period_key) != 0;
  // Boxes 1 to 5 (b below 5) keep their pence and boxes 6 to 9 lose them: a sum of 1234.567 is
  // stored as 1234.57 in box 1 but as 1234 in box 6.
  for (int b = 0; b < 9; ++b)
    failed += dbase::write_field(dbase::field_by_name(kBoxFields[b]),
                                 b < 5 ? rounded_pence(r.boxes[b]) : whole_pounds(r.boxes[b])) != 0;
  failed += dbase::write_field(dbase::field_by_name("LOCKED"), "T") != 0;
  if (failed > 0 || engine_errors() != errors) return kExitFailed;  // a field missing: nothing appended
  // kExitDone waits for the flush as well as the append, because the caller announces the return
  // as filed on the strength of it.
  if (dbase::append() != 0 || dbase::flush() != 0) return kExitFailed;
  return kExitDone;
}

// The whole text is built before any of it is written, so a failed read prints no partial list.
// With nothing filed, the JSON form is an empty array, not the sentence of the text form.
int list_returns(const Command& cmd, bool json) {
  std::vector<FiledReturn> returns;
  if (!filed_returns(&returns)) return kExitFailed;
  std::string text;
  if (json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const FiledReturn& f : returns)
      list.push_back({{"record", f.record},
                      {"fromPeriod", f.from_per},
                      {"toPeriod", f.to_per},
                      {"filed", f.filed},
                      {"periodKey", f.period_key},
                      {"boxes", f.boxes},
                      {"locked", f.locked}});
    // With the replace handler, bytes in a stored field that are not valid UTF-8 become the
    // replacement character; the default handler would throw.
    text = list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  } else if (returns.empty()) {
    text = "No VAT return has been filed.\n";
  } else {
    text = "Filed VAT returns (VATRET.DBF):\n";
    for (const FiledReturn& f : returns) {
      char line[160];
      // The key is padded to four characters, the longest that --period-key takes, so the columns
      // after it line up even when it is empty.
      std::snprintf(line, sizeof line, "  periods %2d to %2d  filed %s  key %-4s  box 5 %s  %s\n", f.from_per, f.to_per,
                    platform::date_ddmmyy(f.filed).c_str(), f.period_key.c_str(),
                    reports::amount_text(f.boxes[4], 13, 2).c_str(), f.locked ? "locked" : "unlocked");
      text += line;
    }
  }
  if (const int e = write_standard_output(text); e != 0) {
    cmd.error("cannot write standard output: %s", std::strerror(e));
    return kExitFailed;
  }
  return kExitDone;
}

// Both ends must match: with 1 to 3 locked, asking for 1 to 2 changes nothing and the message
// names 1 to 3. The vector must stay unchanged after the search, since found points into it.
int unlock_return(const Command& cmd, const Range& periods) {
  std::vector<FiledReturn> returns;
  if (!filed_returns(&returns)) return kExitFailed;
  const FiledReturn* found = nullptr;
  std::string locked;
  for (const FiledReturn& f : returns) {
    if (!f.locked) continue;
    if (f.from_per == periods.from && f.to_per == periods.to) found = &f;
    locked += (locked.empty() ? "" : ", ") + periods_text(f.from_per, f.to_per);
  }
  if (!found) {
    cmd.error("no locked return has %s (locked: %s)", periods_text(periods.from, periods.to).c_str(),
              locked.empty() ? "none" : locked.c_str());
    return kExitUsage;
  }
  // The record number comes from the earlier read, and opening the table must come first because
  // go_record moves within the selected table.
  if (open_returns_table() < 0 || dbase::go_record(found->record) != 0) return kExitFailed;
  const int errors = engine_errors();
  if (dbase::write_field(dbase::field_by_name("LOCKED"), "F") != 0 || engine_errors() != errors ||
      dbase::flush() != 0)
    return kExitFailed;
  const std::string said = periods_text(periods.from, periods.to) + " unlocked; the return filed " +
                           platform::date_ddmmyy(found->filed) + " stays in VATRET.DBF\n";
  // The lock is already lifted and flushed here, so kExitFailed from this point means only that
  // the message was not written.
  if (const int e = write_standard_output(said); e != 0) {
    cmd.error("cannot write standard output: %s", std::strerror(e));
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace tools::vat
