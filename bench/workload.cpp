// The workloads both sides run: seek keys taken from the rows (and some that are absent) and
// the items to append, all from fixed seeds so that every run does the same work.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "bench/bench_context.h"
#include "dbase/dbase.h"
#include "ledger/ledger.h"

namespace bench {

// Fills the shared context with seek keys and new items, and supplies helpers for inserting an
// item through SQLite, copying a file to disk and hashing a file. make_workloads passes one random
// generator first to the key choice, which scans the cash-book table, and then to the item maker.
// The draws form a single sequence, so the number used for the keys affects the items made after
// them. The table must be open and ctx.records set beforehand.
const IndexOrder kOrders[4] = {{"CBA2", &ledger::CBA2, "cashref2"},
                               {"CBA3", &ledger::CBA3, "cb_no"},
                               {"CBA4", &ledger::CBA4, "nl_no"},
                               {"CBA5", &ledger::CBA5, "vat_code"}};

Context& context() {
  static Context ctx;
  return ctx;
}

int insert_item(sqlite3_stmt* s, const Item& item) {
  // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text, so item must stay
  // unchanged until the step is done.
  sqlite3_bind_text(s, 1, item.ref.data(), static_cast<int>(item.ref.size()), SQLITE_STATIC);
  sqlite3_bind_int64(s, 2, item.cash_book);
  sqlite3_bind_text(s, 3, item.date.data(), static_cast<int>(item.date.size()), SQLITE_STATIC);
  sqlite3_bind_int64(s, 4, item.period);
  sqlite3_bind_text(s, 5, item.details.data(), static_cast<int>(item.details.size()), SQLITE_STATIC);
  sqlite3_bind_int64(s, 6, item.vat_code);
  sqlite3_bind_double(s, 7, item.net_received);
  sqlite3_bind_double(s, 8, item.vat_received);
  sqlite3_bind_double(s, 9, item.net_paid);
  sqlite3_bind_double(s, 10, item.vat_paid);
  sqlite3_bind_int64(s, 11, item.nominal);
  sqlite3_bind_int64(s, 12, item.bank_rec);
  const int r = sqlite3_step(s);
  // Reset makes the statement ready for the next item; its bindings stay, but the next call
  // replaces all twelve.
  sqlite3_reset(s);
  return r == SQLITE_DONE ? 0 : -1;
}

int copy_file_durably(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "varnholt-bench: cannot copy %s to %s: %s\n", from.c_str(), to.c_str(),
                 ec.message().c_str());
    return -1;
  }
  // The copy may still be only in the page cache, so success is reported only after fsync.
  const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!synced) std::fprintf(stderr, "varnholt-bench: cannot sync %s\n", to.c_str());
  return synced ? 0 : -1;
}

Check file_check(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Check c;
  unsigned long long hash = 1469598103934665603ULL;
  static char buffer[1 << 16];
  // The last, short block makes read fail, yet gcount is above zero, so the tail is still hashed.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i)
      hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ULL;
    c.rows += in.gcount();
  }
  // Dropping 11 of 64 bits leaves 53, which a double holds exactly.
  c.sum = static_cast<double>(hash >> 11);
  c.set = true;
  return c;
}

namespace {

constexpr int kAbsentPercent = 20;

std::string six_digits(unsigned n) {
  char text[16];
  // Keeps the last six digits, zero-padded: 1234567 gives "234567" and 42 gives "000042".
  std::snprintf(text, sizeof text, "%06u", n % 1000000);
  return text;
}

// Every reference and account number in the table, and a random record's of each.
struct Present {
  std::set<std::string> refs;
  std::set<long> accounts;
};

Present collect_present() {
  Present p;
  dbase::select_table(ledger::CASHB1);
  // The walk runs with index -1 selected; the value returned restores the caller's selection
  // afterwards.
  const int previous = dbase::select_index(-1);
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) {
    p.refs.insert(dbase::field_text(ledger::CASHREF2));
    p.accounts.insert(dbase::field_integer(ledger::NL_NO));
  }
  dbase::select_index(previous);
  return p;
}

void choose_seek_keys(Context& ctx, std::mt19937& rng) {
  const Present present = collect_present();
  // Needs at least one record, because the distribution's lower bound may not exceed its upper.
  std::uniform_int_distribution<long> record(1, ctx.records);
  const int absent = kSeekCount * kAbsentPercent / 100;
  dbase::select_table(ledger::CASHB1);
  for (int i = 0; i < kSeekCount - absent; ++i) {
    (void)dbase::go_record(record(rng));
    ctx.text_keys.push_back(dbase::field_text(ledger::CASHREF2));
    ctx.number_keys.push_back(static_cast<double>(dbase::field_integer(ledger::NL_NO)));
  }
  // Absent keys fall between present ones; a few lie beyond the last key of all.
  while (static_cast<int>(ctx.text_keys.size()) < kSeekCount - 5) {
    const std::string key = six_digits(rng());
    if (!present.refs.count(key)) ctx.text_keys.push_back(key);
  }
  while (static_cast<int>(ctx.text_keys.size()) < kSeekCount) ctx.text_keys.push_back("~~~~~~");
  // The sets are sorted, so these are the lowest and highest accounts widened by five. Accounts
  // 100 to 240 give 95 to 245, which guarantees ten absent numbers and lets the loop below end.
  // With no accounts, each absent key is 0.
  const long low = present.accounts.empty() ? 0 : *present.accounts.begin() - 5;
  const long high = present.accounts.empty() ? 0 : *present.accounts.rbegin() + 5;
  std::uniform_int_distribution<long> account(low, high);
  while (static_cast<int>(ctx.number_keys.size()) < kSeekCount) {
    const long n = account(rng);
    if (!present.accounts.count(n)) ctx.number_keys.push_back(static_cast<double>(n));
  }
  // Until here the present keys come first; shuffling mixes hits and misses.
  std::shuffle(ctx.text_keys.begin(), ctx.text_keys.end(), rng);
  std::shuffle(ctx.number_keys.begin(), ctx.number_keys.end(), rng);
}

void make_new_items(Context& ctx, std::mt19937& rng) {
  for (int i = 0; i < kAppendCount; ++i) {
    Item item;
    item.ref = six_digits(rng());
    item.period = static_cast<int>(rng() % 12) + 1;
    char date[16];
    // Days stop at 28 so that the date exists in every month.
    std::snprintf(date, sizeof date, "2026%02d%02d", item.period, static_cast<int>(rng() % 28) + 1);
    item.date = date;
    item.cash_book = static_cast<int>(rng() % 2) + 1;
    item.details = "Appended item";
    item.vat_code = rng() % 3 == 2 ? 5 : static_cast<int>(rng() % 2);
    const double net = static_cast<double>(rng() % 200000) / 100;
    // Net times 20 is 20% VAT in hundredths, rounded by adding a half: 12.34 gives 246.8, then
    // 247, then 2.47. Code 0 carries no VAT.
    const double vat = item.vat_code ? static_cast<double>(static_cast<long>(net * 20 + 0.5)) / 100 : 0;
    const bool receipt = rng() % 3 == 0;
    (receipt ? item.net_received : item.net_paid) = net;
    (receipt ? item.vat_received : item.vat_paid) = vat;
    item.nominal = 100 + 10 * static_cast<int>(rng() % 15);
    item.bank_rec = rng() % 4 == 0 ? 0 : item.period;
    ctx.new_items.push_back(item);
  }
}

}  // namespace

void make_workloads(Context& ctx) {
  std::mt19937 rng(20250611);
  choose_seek_keys(ctx, rng);
  make_new_items(ctx, rng);
}

}  // namespace bench
