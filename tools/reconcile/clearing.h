// Writing a reconciliation into the ledger: the matched items marked cleared in the period
// and the new items appended, whole or not at all, through the clearing journal
// (ledger/clearing_journal.h).
#pragma once

#include <string>
#include <vector>

#include "tools/reconcile/reconciliation.h"

namespace reconcile {

// The record images of new items, built by the caller in CASHB1's buffer (see rules.h).
using NewRecords = std::vector<std::string>;

// Marks every matched item of r cleared in `period` and appends `added`. CASHB1 must be open
// and as r was read from it. 0, or -1 after a reported failure: the journal is then left for
// the next opening of the ledger to finish (journal_left()), unless it could not be written
// at all, and then nothing was changed.
int write_clearing(const Reconciliation& r, int period, const NewRecords& added);
bool journal_left();

}  // namespace reconcile
