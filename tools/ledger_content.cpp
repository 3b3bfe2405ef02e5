/*
 * Fills a ledger's tables with starting, demonstration or bulk test data. The first two go field
 * by field through the library's current record: select the table, go to record 0, write the
 * fields, append, and flush once at the end. The bulk path builds raw record images in memory,
 * appends them in batches and rebuilds the indexes afterwards. Each function returns -1 as soon as
 * a step before the last flush fails, and takes back nothing already appended.
 * write_options_record has to run before add_demo_year if the demo business is to get its name.
 */
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "dbase/numeric.h"
#include "ledger/ledger.h"
#include "tools/setup.h"

namespace setup {
namespace {

using namespace ledger;

// An account has either a cash book number or a nominal number, and the other is 0.
struct Name {
  const char* text;
  int cash_book;
  int nominal;
};

constexpr Name kNames[] = {
    {"Bank Account", 1, 0},      {"Petty Cash", 2, 0},        {"Sales", 0, 100},
    {"Other Income", 0, 110},    {"Purchases", 0, 200},       {"Rent", 0, 210},
    {"Rates", 0, 220},           {"Light & Heat", 0, 230},    {"Telephone", 0, 240},
    {"Motor Expenses", 0, 250},  {"Postage & Stat", 0, 260},  {"Insurance", 0, 270},
    {"Repairs", 0, 280},         {"Accountancy", 0, 290},     {"Bank Charges", 0, 300},
    {"Sundries", 0, 310},        {"Drawings", 0, 400},
};

// What a month of the demo business looks like: the kind of item, how many, its size.
struct ItemKind {
  // A row is written per_month times in each of the twelve periods, 29 items a month in all and
  // 348 in the year. The nominal numbers used here also stand in kNames, so every item has a named
  // account.
  int nominal;
  const char* details;
  int cash_book;
  bool receipt;
  int vat_code;
  int per_month;
  // The net amount is drawn between these two, and equal values give a fixed amount, such as the
  // rent of 650 each month.
  double low, high;
};

constexpr ItemKind kKinds[] = {
    {100, "Joinery work", 1, true, 1, 8, 180, 2400},
    {100, "Cash sale", 2, true, 1, 2, 15, 90},
    {110, "Scrap timber", 1, true, 0, 1, 20, 120},
    {200, "Timber", 1, false, 1, 4, 60, 900},
    {200, "Fixings", 2, false, 5, 2, 4, 40},
    {210, "Workshop rent", 1, false, 0, 1, 650, 650},
    {220, "Business rates", 1, false, 0, 1, 118, 118},
    {230, "Electricity", 1, false, 5, 1, 70, 160},
    {240, "Phone & b/band", 1, false, 1, 1, 38, 52},
    {250, "Diesel", 2, false, 1, 2, 40, 85},
    {260, "Stamps", 2, false, 0, 1, 3, 12},
    {270, "Van insurance", 1, false, 0, 1, 61, 61},
    {280, "Tool repair", 1, false, 1, 1, 20, 140},
    {300, "Bank charges", 1, false, 0, 1, 8, 16},
    {400, "Drawings", 1, false, 0, 2, 400, 600},
};

int write_item(const std::string& ref, int cash_book, const std::string& date, int period,
               const char* details, int vat_code, double net, bool receipt, double rate, int nominal,
               int bank_rec) {
  // The rate is a percentage: a payment of 38.40 at 20 gives a VATPAID of 7.68. The two fields of
  // the other side are written as 0, so an item is never both received and paid. The cash book
  // table must already be in use, and the caller does the flush.
  const double vat = dbase::round_half_even(net * rate / 100, 2);
  // The first field that cannot be written leaves the record unwritten.
  const bool filled = dbase::go_record(0) == 0 && dbase::write_field(CASHREF2, ref) == 0 &&
                      dbase::write_field_integer(CB_NO, cash_book) == 0 &&
                      dbase::write_field(DATE, date) == 0 &&
                      dbase::write_field_integer(PERIOD, period) == 0 &&
                      dbase::write_field(DETAILS, std::string(details)) == 0 &&
                      dbase::write_field_integer(VAT_CODE, vat_code) == 0 &&
                      dbase::write_field(receipt ? NETRECD : NETPAID, net) == 0 &&
                      dbase::write_field(receipt ? VATRECD : VATPAID, vat) == 0 &&
                      dbase::write_field(receipt ? NETPAID : NETRECD, 0.0) == 0 &&
                      dbase::write_field(receipt ? VATPAID : VATRECD, 0.0) == 0 &&
                      dbase::write_field_integer(NL_NO, nominal) == 0 &&
                      dbase::write_field_integer(BANK_REC, bank_rec) == 0;
  return filled ? dbase::append() : -1;
}

}  // namespace

int write_options_record() {
  if (use_table(TableId::kOptions) < 0) return -1;
  // The value 1 in OPTION is the key by which add_demo_year finds this record again.
  bool filled = dbase::go_record(0) == 0 && dbase::write_field_integer(OPTION, 1) == 0 &&
                dbase::write_field(YOURN, std::string()) == 0 &&
                dbase::write_field_integer(FROM_ACC, 0) == 0 &&
                dbase::write_field_integer(TO_ACC, 999) == 0 &&
                dbase::write_field_integer(FROM_PER, 1) == 0 &&
                dbase::write_field_integer(TO_PER, 12) == 0 &&
                dbase::write_field_integer(PAGE, 23) == 0 &&
                dbase::write_field_integer(PAUSE, 0) == 0 &&
                dbase::write_field_integer(REPTYPE, 0) == 0;
  const dbase::FieldHandle rates[] = {VAT1, VAT2, VAT3, VAT4, VAT5, VAT6, VAT7, VAT8, VAT9};
  const double values[] = {20, 0, 5, 0, 20, 0, 5, 0, 0};
  // Position i of values goes to the field at position i of rates, so VAT1 and VAT5 get 20 and
  // VAT3 gets 5. Both lists must keep the same order and length. The loop ends at the first write
  // that fails.
  for (int i = 0; filled && i < 9; ++i) filled = dbase::write_field(rates[i], values[i]) == 0;
  if (!filled || dbase::append() != 0) return -1;
  return dbase::flush();
}

int add_demo_year() {
  if (use_table(TableId::kOptions) < 0) return -1;
  dbase::select_index(OPT1);
  // When no record 1 is found, the name is left out and the rest of the demo year is still
  // written.
  if (dbase::seek_number(1) == dbase::kMoved) {
    if (dbase::write_field(YOURN, std::string("Hollin Joinery")) != 0 || dbase::flush() != 0) return -1;
  }

  if (use_table(TableId::kNames) < 0) return -1;
  for (const Name& n : kNames) {
    // The first failure ends the set-up.
    if (dbase::go_record(0) != 0 || dbase::write_field(ALLNAMES, std::string(n.text)) != 0 ||
        dbase::write_field_integer(CASHB_NO, n.cash_book) != 0 ||
        dbase::write_field_integer(NOMINAL_NO, n.nominal) != 0 || dbase::append() != 0)
      return -1;
  }
  if (dbase::flush() != 0) return -1;

  if (use_table(TableId::kCashbook) < 0) return -1;
  // The fixed seed makes repeated runs of one build draw the same items. Each draw moves the
  // generator on, so adding, removing or reordering draws or rows changes what follows. Another
  // standard library may turn the same sequence into other amounts.
  std::mt19937 rng(20250401);
  int cheque = 100200, deposit = 500, voucher = 1;
  // Periods 1..12 are the months April 2025 to March 2026.
  for (int period = 1; period <= 12; ++period) {
    // Period 1 gives 3 % 12 + 1 = 4, April; period 9 gives December; period 10 gives 12 % 12 + 1 =
    // 1, January, which is where the year changes.
    const int month = (period + 2) % 12 + 1;
    const int year = period <= 9 ? 2025 : 2026;
    for (const ItemKind& kind : kKinds) {
      for (int k = 0; k < kind.per_month; ++k) {
        // Stopping at 28 keeps the date valid in every month, February included.
        const int day = std::uniform_int_distribution<int>(1, 28)(rng);
        char date[16];
        std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
        const double net = dbase::round_half_even(std::uniform_real_distribution<double>(kind.low, kind.high)(rng), 2);
        char ref[16];
        // Cash book 2 is tested first, so its receipts take a voucher number too. The three
        // counters run on through the year: vouchers, at 7 a month, go from PC0001 to PC0084.
        if (kind.cash_book == 2) std::snprintf(ref, sizeof ref, "PC%04d", voucher++);
        else if (kind.receipt) std::snprintf(ref, sizeof ref, "D%05d", deposit++);
        else std::snprintf(ref, sizeof ref, "%06d", cheque++);
        // Bank items clear in their month or the next; the last month's are partly outstanding.
        int bank_rec = period;
        // A bank item of period 3 dated the 25th gets 4. In period 12 there is no next period, so
        // a late item gets 0, and so does about one in three of the others. Items of cash book 2
        // keep their own period.
        if (kind.cash_book == 1 && day > 20) bank_rec = period < 12 ? period + 1 : 0;
        if (kind.cash_book == 1 && period == 12 && std::uniform_int_distribution<int>(0, 2)(rng) == 0) bank_rec = 0;
        // The codes other than 0 in kKinds are 1 and 5, and both carry the 20 that
        // write_options_record puts in VAT1 and VAT5.
        const double rate = kind.vat_code == 0 ? 0 : kind.vat_code == 1 ? 20 : 20;
        if (write_item(ref, kind.cash_book, date, period, kind.details, kind.vat_code, net, kind.receipt, rate,
                       kind.nominal, bank_rec) != 0)
          return -1;
      }
    }
  }
  return dbase::flush();
}

int add_generated_items(long n) {
  if (use_table(TableId::kCashbook) < 0) return -1;
  dbase::Table* table = dbase::table_object(CASHB1);
  if (!table) return -1;
  const dbase::RecordLayout& layout = table->layout();
  const int len = layout.record_length;
  std::mt19937 rng(7);
  constexpr long kBatch = 8192;
  std::vector<char> batch;
  // Appending without the indexes and rebuilding them once is far quicker than n inserts.
  for (long done = 0; done < n;) {
    // Batches bound the memory used, however large n is: 20000 items go as 8192, 8192 and 3616.
    // With n at 0 or below nothing is appended, but the indexes are still rebuilt.
    const long count = std::min(kBatch, n - done);
    // The blanks matter: they pad short texts, and the blank in a record's first byte marks it as
    // not deleted.
    batch.assign(static_cast<std::size_t>(count) * len, ' ');
    for (long i = 0; i < count; ++i) {
      char* r = batch.data() + i * len;
      auto put = [&](int field, const std::string& text) {
        const dbase::FieldInfo& f = layout.fields[field];
        // Text longer than its field is cut at the field's width, so it cannot run into the next
        // field.
        text.copy(r + f.offset, std::min<std::size_t>(text.size(), f.width));
      };
      auto num = [&](int field, double v) {
        const dbase::FieldInfo& f = layout.fields[field];
        put(field, dbase::format_number(v, f.width, f.decimals));
      };
      char ref[16];
      std::snprintf(ref, sizeof ref, "%06u", static_cast<unsigned>(rng() % 1000000));
      const int period = static_cast<int>(rng() % 12) + 1;
      char date[16];
      // Here the period is the calendar month itself, unlike the demo year, where period 1 is
      // April.
      std::snprintf(date, sizeof date, "2025%02d%02d", period, static_cast<int>(rng() % 28) + 1);
      const bool receipt = rng() % 3 == 0;
      const double net = static_cast<double>(rng() % 200000) / 100;
      // Codes 5, 0 and 1 each come up about one time in three: 5 from the first draw, the others
      // from a second draw made only when the first is not 2.
      const int vat_code = static_cast<int>(rng() % 3) == 2 ? 5 : static_cast<int>(rng() % 2);
      put(CASHREF2.field, ref);
      num(CB_NO.field, static_cast<int>(rng() % 2) + 1);
      put(DATE.field, date);
      num(PERIOD.field, period);
      put(DETAILS.field, "Generated item");
      num(VAT_CODE.field, vat_code);
      const double vat = vat_code ? dbase::round_half_even(net * 0.2, 2) : 0;
      num(NETRECD.field, receipt ? net : 0);
      num(VATRECD.field, receipt ? vat : 0);
      num(NETPAID.field, receipt ? 0 : net);
      num(VATPAID.field, receipt ? 0 : vat);
      num(NL_NO.field, 100 + 10 * static_cast<int>(rng() % 15));
      num(BANK_REC.field, rng() % 4 == 0 ? 0 : period);
    }
    if (table->append_batch(batch.data(), count, false) != 0) return -1;
    done += count;
  }
  // Until this has run, the indexes lack the appended records, so it must follow the last batch
  // and come before the flush.
  if (dbase::reindex() != 0) return -1;
  return dbase::flush();
}

}  // namespace setup
