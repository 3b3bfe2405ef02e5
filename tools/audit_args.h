// The arguments of varnholt-setup --history and --undo (tools/audit_history.h, audit_undo.h),
// read alike: the mode's word first, then DIR and the options in any order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledger/ledger.h"

namespace setup::audit {

struct Arguments {
  std::string dir;
  std::optional<ledger::TableId> table;  // --table T
  long record = 0;                       // --record N, 0 for any
  std::optional<long> since;             // --since DATE, as days from 1970-01-01
  long last = 0;                         // --last K, 0 for none
  std::vector<std::uint64_t> entries;    // --entry ID, as often as given
  bool wait = false;                     // --wait
};

enum class Mode { kHistory, kUndo };

// Reads args (those after the mode's word) into *out: "" when they are good, else what is wrong,
// in one line. --history takes --table, --record, --since, --last and --wait; --undo takes
// --last or --entry (either, not both; --entry as often as wanted) and --wait.
std::string read_arguments(Mode mode, const std::vector<std::string>& args, Arguments* out);

}  // namespace setup::audit
