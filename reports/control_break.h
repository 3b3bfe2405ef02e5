// The control break of the reports that walk the cash book in the order of one index and
// group its items by that index's key: reports 1 and 5 by cash book, 3 and 4 by nominal
// account, 6 and 7 by VAT code. The walk is written here once; a report gives the walk (its
// order, its key, its ranges) and its steps (what it writes where), and keeps its own start
// before the walk and its own end after it:
//
//   if (!rep.report_header(area)) return;
//   ... the title and the headings
//   if (!walk_groups(rep, {.index = CBA3, .key = CB_NO}, {.complete_group = ..., .start_group = ...,
//                                                        .item = ...}))
//     return;                                       // ended at a page break
//   ... the last group completed, the totals
//   rep.report_end();
//
// The report state the walk keeps is the framework's: `previous_key` (the key of the last item,
// a 16-bit number, 0 at the start), `records_seen` (0 until the first item) and
// `section_totals` (cleared when a group starts).
#pragma once

#include <functional>
#include <optional>

#include "dbase/dbase.h"
#include "reports/report.h"

namespace reports {

// A range of whole numbers, both ends included.
struct Range {
  long from = 0;
  long to = 0;
  bool holds(long n) const { return n >= from && n <= to; }
};

// Where a walk goes and what groups its items.
struct GroupWalk {
  int index = -1;          // of CASHB1: CBA3, CBA4 or CBA5
  dbase::FieldHandle key;  // the index's key, read as a whole number: CB_NO, NL_NO or VAT_CODE
  // A range of keys: the walk starts at the first key not below from - 1 (start_cashbook_walk),
  // passes over the keys below `from`, and stops at the first key above `to`.
  std::optional<Range> keys = std::nullopt;
  // A range of periods: a record whose PERIOD is outside it is passed over and changes nothing,
  // the previous key included.
  std::optional<Range> periods = std::nullopt;
  // True: the first item starts a group whatever its key. False: the first item is compared
  // with the previous key like any other, so a first key of 0 (the previous key's start)
  // starts no group.
  bool first_item_starts_group = true;
};

// A report's steps, called in the order the walk meets them. An empty step does nothing.
struct GroupSteps {
  // The group before the current item has ended; its sums are still in section_totals. Never
  // called for the last group: the report completes that one after the walk.
  std::function<void()> complete_group = {};
  // A group starts with the current item, `first` when it is the walk's first item;
  // section_totals has just been cleared.
  std::function<void(bool first)> start_group = {};
  // The current item. False once the report has ended (the user quit at a page break, or the
  // destination could not be written): the walk stops at once.
  std::function<bool()> item = {};
};

// Walks CASHB1 in the order of walk.index (start_cashbook_walk, which first counts the index's
// entries against the records: Report::check_index_count), every record to the end of the table:
//   1. a record outside walk.periods is passed over; its key n is read; a key below
//      walk.keys is passed over, one above it ends the walk;
//   2. when n differs from the previous key (or this is the first item and the walk says the
//      first item starts a group): complete_group, unless this is the first item; then
//      section_totals is cleared and start_group runs;
//   3. records_seen counts the item, and the item step runs;
//   4. n becomes the previous key.
// False when the item step ended the report (nothing more may be written); true when the walk
// went to its end or its range's, and when it could not start because the cash book or the
// index is not open (the report then lists nothing).
bool walk_groups(Report& rep, const GroupWalk& walk, const GroupSteps& steps);

}  // namespace reports
