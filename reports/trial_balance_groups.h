// Where the trial balance's accounts and cash books come from, one group of items of one
// number after another: the nominal accounts by NL_NO in the order of CBA4, then the cash
// books by CB_NO in the order of CBA3, each group with the sums of its items added up in
// that order.
//
// Walking CBA4 and then CBA3 reads every record twice, jumping about the file. So the table
// is read once in record order, gathering every group's sums, and each index is then read
// on its own (its entries only, no record) to see that a walk of it would meet exactly those
// groups: every entry's key the number of its record, the keys ascending, every group's
// records in record order (the order in which their sums were added). That holds for an index
// that is in step with its table. One that is not (another program changed the table without
// it, or a failed change could not be undone) is walked as it stands, as the report's lines
// must then follow it.
#pragma once

#include <cstdint>
#include <memory>

#include "reports/report.h"

namespace reports {

struct TrialGroup {
  Amounts sums;
  long items = 0;
  long first_record = 0;      // where the index's walk meets the group first
  std::uint64_t records = 0;  // a sum over the group's record numbers, telling one set from another
};

class TrialGroups {
 public:
  virtual ~TrialGroups() = default;
  // The next group and its number; false after the last.
  virtual bool next(long* number, TrialGroup* group) = 0;
  // The amounts of every item of the side, once every group has been read.
  virtual Amounts all() const = 0;
};

struct TrialSides {
  std::unique_ptr<TrialGroups> nominal;  // no groups without CBA4
  std::unique_ptr<TrialGroups> bank;     // no groups without CBA3
};

// Both sides of the report over CASHB1 as it stands, each index's entries counted against
// the records first (Report::check_index_count). Moves CASHB1 (the report leaves it where its
// walks end); its selected index stays.
TrialSides trial_sides(Report& rep);

}  // namespace reports
