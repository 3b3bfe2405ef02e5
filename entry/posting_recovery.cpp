// Finishing, at start-up, the posting of a sheet that a stopped process left part done.
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbase.h"
#include "entry/posting_journal.h"
#include "entry/posting_records.h"
#include "entry/sheet_posting.h"
#include "ledger/ledger.h"
#include "platform/message_box.h"

namespace entry {
namespace {

constexpr std::string_view kCutOffTitle = "The posting of an analysis sheet was cut off";

// Both numbers are record numbers in the table and inclusive; a single record gets the singular
// wording.
std::string records_text(long first, long last) {
  if (first == last) return "record " + std::to_string(first);
  return "records " + std::to_string(first) + " to " + std::to_string(last);
}

// The views point into the caller's strings, which must live until the message box returns.
void tell(std::string_view title, const std::vector<std::string>& lines) {
  std::vector<std::string_view> strings{title};
  for (const std::string& line : lines) strings.emplace_back(line);
  strings.emplace_back("Press a key to continue");
  platform::message_box(strings);
}

// The journal is one CASHB1 cannot have come from: nothing is changed, and the journal goes,
// since no later start could use it either.
void refuse(const char* why) {
  tell(kCutOffTitle, {std::string(kJournalFile) + " " + why + ";",
                      "the cash book has not been changed and the file has been removed."});
  remove_journal();
}

// Works out how far the posting got from the table's size alone. With 120 records before, 5 in the
// journal and 123 now, 3 are present; they are compared with the journal, and appending resumes at
// index 3 to make records 124 and 125.
void finish(const PostingJournal& journal) {
  const long total = static_cast<long>(journal.records.size());
  const long before = journal.count_before;
  const long present = dbase::record_count() - before;
  // A negative count means the table is shorter than when the posting began, and one above the
  // total means it holds records the journal does not account for. This check also keeps
  // records_match within the journal's records.
  if (present < 0 || present > total) return refuse("does not match the cash book");
  if (!records_match(journal, present)) return refuse("does not match the cash book");
  append_records(journal, present);
  // Counted afresh from the table, so the message covers the records found earlier as well as
  // those just appended.
  const long in_book = dbase::record_count() - before;
  std::vector<std::string> lines;
  if (in_book == total) {
    // The journal goes only once every record is in; otherwise it stays, and the next start
    // resumes from whatever the table then holds.
    remove_journal();
    lines.push_back("All of its " + std::to_string(total) + " lines are now in the cash book, " +
                    records_text(before + 1, before + total) + ".");
  } else {
    lines.push_back(in_book == 0 ? std::string("None of its lines are in the cash book yet;")
                                 : "Only its first " + std::to_string(in_book) + " lines are in the cash book (" +
                                       records_text(before + 1, before + in_book) + ");");
    lines.push_back("the rest will be posted when the program next starts.");
  }
  tell(kCutOffTitle, lines);
}

}  // namespace

// With no journal there is nothing to do, and when CASHB1 is not open the journal is left
// untouched for a later start. CASHB1 is selected before the journal is handled because the append
// and compare functions work on the selected table, and the caller's selection is put back at the
// end.
void finish_interrupted_posting() {
  if (!dbase::file_system().exists(kJournalFile)) return;
  if (!dbase::table_object(ledger::CASHB1)) return;
  const int previous = dbase::select_table(ledger::CASHB1);
  PostingJournal journal;
  switch (read_journal(&journal)) {
    case JournalRead::kNone: break;
    case JournalRead::kDamaged: refuse("cannot be read"); break;
    case JournalRead::kRead: finish(journal); break;
  }
  (void)dbase::go_record(0);
  dbase::select_table(previous);
}

}  // namespace entry
