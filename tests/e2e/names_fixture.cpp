/*
 * Fills a ledger made by make_ledger with names whose fields all follow from the account number n,
 * so tests can compute what they expect instead of reading it back.
 */
#include "tests/e2e/names_fixture.h"

#include <cstdio>

namespace e2e {

// Appended in the order 1, 8, 15, 22, 4, ...: account n is appended (n - 1) * 18 mod 25 + 1st,
// since 7 * 18 = 126 = 1 mod 25.
long account_record(int n) { return (n - 1) * 18 % kNameCount + 1; }

// The zero padding makes text order match number order: "Account 02" sorts before "Account 10".
std::string account_name(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "Account %02d", n);
  return text;
}

int account_cash_book(int n) { return n % 5; }
int account_nominal(int n) { return 100 + n; }

testing::AssertionResult make_names_ledger(const std::string& dir) {
  testing::AssertionResult made = make_ledger(dir);
  if (!made) return made;
  LedgerSession ledger(dir);
  for (int i = 0; i < kNameCount; ++i) {
    // 7 and 25 share no factor, so each n from 1 to 25 comes up once; account_record inverts this
    // step and must change with it.
    const int n = i * 7 % kNameCount + 1;
    if (ledger.add_name(account_name(n), account_cash_book(n), account_nominal(n)) != 0)
      return testing::AssertionFailure() << "cannot add " << account_name(n);
  }
  if (!ledger.ok()) return testing::AssertionFailure() << "the names ledger reported errors";
  return testing::AssertionSuccess();
}

}  // namespace e2e
