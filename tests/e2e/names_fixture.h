// A names ledger for the facility's screen tests: 25 names "Account 01" .. "Account 25",
// appended in a shuffled order so that record numbers and name order differ, and the
// places of the names screens' fields.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {

inline constexpr int kNameCount = 25;

// The name of account n (1-25), its record number, its cash-book and nominal numbers.
std::string account_name(int n);
long account_record(int n);
int account_cash_book(int n);
int account_nominal(int n);

// Writes the ledger with the 25 names into dir.
testing::AssertionResult make_names_ledger(const std::string& dir);

// The names edit form: ALLNAMES at screen (7, 21), CASHB_NO (9, 21), NOMINAL_NO (11, 21), the
// deletion mark at (7, 20).
inline constexpr int kEditNameRow = 7, kEditFieldCol = 21, kEditMarkCol = 20;
inline constexpr int kEditCashBookRow = 9, kEditNominalRow = 11;
// The names browse screen: 17 lines from screen row 5; the name at column 53, the deletion
// mark at 52, CB at 72, Nom at 75.
inline constexpr int kBrowseLines = 17, kFirstLineRow = 5;
inline constexpr int kBrowseNameCol = 53, kBrowseMarkCol = 52, kBrowseCashBookCol = 72;

}  // namespace e2e
