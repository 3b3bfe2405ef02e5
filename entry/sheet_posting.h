// Posting an analysis sheet into CASHB1, and finishing a posting that a stopped process left
// part done.
//
// Each filled line becomes one record, appended in line order with the VAT line last, so that
// a sheet's records get consecutive record numbers; every open index of CASHB1 takes each
// record as it is appended, and the table is flushed after each. An analysis line's record
// carries the sheet's reference, cash book, date and period and the line's details, nominal
// account, VAT code and amounts as NETRECD and NETPAID, with VATRECD and VATPAID 0, BANK_REC 0.
// The VAT line's record has the details "VAT Recd/Paid", its amounts as VATRECD and VATPAID,
// NETRECD and NETPAID 0, and the VAT line's nominal account and code.
//
// Whole sheets. Before the first record is appended, the sheet's records are written to the
// posting journal (posting_journal.h); it is removed once the last one is flushed. Each append
// is whole or leaves the table and its indexes as they were, even when the process dies in it
// (the table library mends the indexes at the next opening), but a process killed between two
// appends would leave part of a sheet: it leaves the journal behind too, and the next start
// (finish_interrupted_posting) appends the records that are missing and tells the user. So
// once the program has started again, a sheet the user chose to post is in the cash book whole.
//
// A failure while posting (a full disk, an error the table library reports in its error box)
// stops the posting at that line: the lines before it stay posted, the journal is removed, and
// the outcome says which lines were posted, for the screen to tell the user. Lines after a
// failure are not tried (they would most likely fail the same way), so what is posted is
// always the first lines of the sheet in their order; the user can post the rest as a sheet of
// its own once the cause is mended.
// A sheet whose records cannot all be built first (a field CASHB1 lacks, a record buffer the
// table library cannot let go) posts nothing: the error box says why, and the outcome has
// every filled line as not posted.
#pragma once

#include <string>
#include <vector>

#include "entry/analysis_sheet.h"

namespace entry {

// The record images (deletion flag first) that the filled lines of the sheet become, in
// posting order, with each one's line number (1 to 9, kVatLineNumber). Builds them in the
// record buffer of CASHB1, which must be open; leaves the buffer blank with no record current.
// Stops at the first line whose record cannot be built (reported), with the lines before it.
std::vector<std::string> sheet_records(const AnalysisSheet& sheet, std::vector<int>* lines);

struct PostingOutcome {
  std::vector<int> posted;      // line numbers now in the cash book, in posting order
  std::vector<int> not_posted;  // filled lines that are not
  bool failed = false;          // a write failed (the error box has been shown)
  long first_record = 0;        // record number of the first line posted (0: none)
  // Why nothing was posted when the sheet's period is in a locked VAT return
  // (ledger/vat_returns.h), for the screen to show; "" otherwise.
  std::string refused;
};

// Posts the filled lines of the sheet into CASHB1 (selected by the call) as described above.
// A sheet with no filled line writes nothing, not even the journal; nor does a sheet whose
// period is in a locked VAT return (outcome.refused says so).
PostingOutcome post_sheet(const AnalysisSheet& sheet);

// At start-up, once the ledger is open: when a posting journal is left, finishes that posting
// as described above and shows a message box saying what was done. Does nothing without a
// journal, or when CASHB1 did not open (the journal then waits for a start that has it).
// Leaves the selected table as it was.
void finish_interrupted_posting();

}  // namespace entry
