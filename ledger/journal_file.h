// The files of the journals beside the ledger (a sheet's posting, a bank reconciliation's
// clearing): written whole or not at all, and read whole, through the table library's file
// system, so that the fault tests reach them as they reach the tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ledger {

// Writes bytes to path as a journal: first to draft (one left by a process that stopped while
// writing is removed), made durable, renamed to path, and the folder synced. 0; or the table
// library's code (kErrCreate, kErrWrite) for the caller to report. After a failure no part of
// the bytes is left under either name; when only the folder's sync failed, the journal is
// removed as well, since a crash could lose it and so it cannot be relied on.
[[nodiscard]] int write_journal_file(const std::string& path, const std::string& draft, const std::string& bytes);

// Reads a whole number followed by `end` at *at of a journal's text, moving past both; false
// if there is none.
[[nodiscard]] bool read_journal_number(std::string_view text, std::size_t* at, char end, long* value);

enum class JournalFile { kNone, kRead, kDamaged };
// Reads all of path into *bytes: kNone when there is no such file, kDamaged when it cannot be
// opened or read, is empty or is larger than largest bytes.
[[nodiscard]] JournalFile read_journal_file(const std::string& path, long long largest, std::string* bytes);

}  // namespace ledger
