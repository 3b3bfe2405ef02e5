// Filed returns in VATRET.DBF (ledger/vat_returns.h): filing one with its lock, listing them,
// lifting a lock. Each works on the ledger open in the current directory (tools::open_ledger,
// which holds the ledger's whole-file locks) and returns a status of tool_conventions.h,
// having said on standard error what stopped it.
//
// Whole or not at all. A return is one record appended by the table library, its lock (LOCKED
// T) in the same record: a copy killed while filing leaves either no return or the whole
// return and its lock. The first --file makes VATRET.DBF under another name (VATRET.NEW),
// empty, and renames it into place before the record is added, so that VATRET.DBF under its
// own name is always a whole table.
#pragma once

#include <string>

#include "tools/tool_conventions.h"
#include "tools/vat_return.h"

namespace tools::vat {

inline constexpr const char* kNewVatReturnsFile = "VATRET.NEW";

// Records r as filed today with period_key, LOCKED T; *filed becomes today's CCYYMMDD.
// Refused (kExitUsage) when its periods overlap those of a locked return, or while the journal
// of a sheet posting cut short is beside the cash book (its items are not all in the cash book
// yet: the program finishes the posting when it next starts).
[[nodiscard]] int file_return(const Command& cmd, const VatReturn& r, const std::string& period_key, std::string* filed);

// Every filed return, one line each (or a JSON array), on standard output.
[[nodiscard]] int list_returns(const Command& cmd, bool json);

// Sets LOCKED F on the locked return of exactly those periods, keeping the record. kExitUsage
// when there is none (the locked returns are named).
[[nodiscard]] int unlock_return(const Command& cmd, const Range& periods);

}  // namespace tools::vat
