/*
 * Works out a VAT return in one walk of the cash book, then looks for double entries. The walk
 * sums the amounts, checks each item against its code's rate and keeps a hash of its entry key.
 * Items with equal hashes are afterwards read again by record number and compared in full. All of
 * this relies on CASHB1 staying the selected table, and the second pass moves the current record,
 * so it can start only when the walk is over. The remaining functions turn the unrounded sums into
 * the figures and wording shown.
 */
#include "tools/vat_return.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "dbase/dbase.h"
#include "dbase/numeric.h"
#include "entry/vat.h"
#include "ledger/ledger.h"
#include "reports/report_formats.h"

namespace tools::vat {
namespace {

using namespace ledger;

struct KindText {
  const char* label;
  const char* key;
};
// Indexed by the value of ExceptionKind, so the rows must stay in the order of the enum, and a new
// kind needs its row at the same place.
constexpr KindText kKinds[kExceptionKinds] = {
    {"VAT on an item of code 0 (outside the scope carries no VAT)", "vatOutsideScope"},
    {"VAT more than 0.01 from net x the rate of its code", "vatNotAtRate"},
    {"amounts both received and paid", "receivedAndPaid"},
    {"a date that is blank, not a day, or later than today", "badDate"},
    {"the same reference, date, cash book and amounts (possible double entry)", "possibleDuplicate"},
    {"a positive net at a rate that is not 0, with no VAT", "noVatAtRate"},
    {"marked for deletion (left out of the boxes)", "markedForDeletion"},
};

constexpr double kVatTolerance = 0.01;
// A hair above the tolerance, so that VAT exactly a penny from its rate, as the doubles give
// it, is not taken to differ by more.
constexpr double kVatToleranceSlack = 1e-9;

// An amount in the fewest characters, rounded as the reports round it.
std::string amount_text(double value) {
  // The report format pads to 20 characters on the left, and the padding is cut off here. The min
  // covers text that is all blanks, where find_first_not_of gives npos and substr would throw.
  const std::string text = reports::amount_text(value, 20, 2);
  return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

// The current CASHB1 record as an exception shows it.
Item current_item() {
  // Reads whatever record is current, so CASHB1 must be selected and positioned by the caller.
  Item it;
  it.record = dbase::record_number();
  it.reference = dbase::field_text(CASHREF2);
  it.date = dbase::field_text(DATE);
  it.cash_book = dbase::field_integer(CB_NO);
  it.vat_code = dbase::field_integer(VAT_CODE);
  it.net_received = dbase::field_number(NETRECD);
  it.vat_received = dbase::field_number(VATRECD);
  it.net_paid = dbase::field_number(NETPAID);
  it.vat_paid = dbase::field_number(VATPAID);
  return it;
}

// One side (received or paid) of an item against its code's rate: the exception it makes, if
// any, and why.
struct SideCheck {
  bool outside_scope = false, not_at_rate = false, no_vat = false;
  std::string why;
};

// A side gets at most one finding, as each case returns before the next. For code 5 at 17.50% and
// a net of 10.00, VAT of 0 sets no_vat and VAT of 1.80 sets not_at_rate, 1.75 being expected. On
// code 0 any VAT at all is a finding and the rate is not looked at.
void check_side(const char* side, long code, double rate, double net, double vat, SideCheck* c) {
  if (code == 0) {
    if (vat != 0) {
      c->outside_scope = true;
      c->why = std::string("VAT ") + side + " " + amount_text(vat) + " on code 0";
    }
    return;
  }
  // Only a positive net counts here. A net of -10.00 with no VAT falls through to the rate check,
  // where -1.75 is expected, and is reported as not at its rate.
  if (rate != 0 && net > 0 && vat == 0) {
    c->no_vat = true;
    c->why = std::string("no VAT ") + side + " on " + amount_text(net) + " at " + amount_text(rate) + "% (code " +
             std::to_string(code) + ")";
    return;
  }
  const double expected = net * rate / 100;
  // The expected VAT is not rounded first, so either neighbouring penny is accepted: 17.50% of
  // 10.10 is 1.7675, and 1.76 and 1.77 both pass, while 1.78 is 0.0125 away and does not.
  if (std::fabs(vat - expected) > kVatTolerance + kVatToleranceSlack) {
    c->not_at_rate = true;
    c->why = std::string("VAT ") + side + " " + amount_text(vat) + " is not " + amount_text(expected) + ", " +
             amount_text(rate) + "% of " + amount_text(net) + " (code " + std::to_string(code) + ")";
  }
}

// What makes two items the same entry: reference, date, cash book and the four amounts.
struct EntryKey {
  char reference[6];
  char date[8];
  long cash_book;
  // Whole pence, so that equality is exact and does not hang on the last bits of a double.
  std::int64_t pence[4];
  bool operator==(const EntryKey& o) const {
    return std::memcmp(reference, o.reference, sizeof reference) == 0 && std::memcmp(date, o.date, sizeof date) == 0 &&
           cash_book == o.cash_book && std::equal(pence, pence + 4, o.pence);
  }
};

// 1.75 becomes 175. An amount that round_to_units refuses enters the key as 0.
std::int64_t pence_of(double amount) {
  std::int64_t units = 0;
  return dbase::round_to_units(amount, 2, units) ? units : 0;
}

EntryKey entry_key(const Item& it) {
  // Both texts are blank-padded to their full width, so a trimmed value and a padded one give the
  // same key. Longer text is cut at 6 and 8 characters, and no terminator is stored, which is why
  // the comparison uses memcmp.
  EntryKey k{};
  std::memset(k.reference, ' ', sizeof k.reference);
  std::memset(k.date, ' ', sizeof k.date);
  it.reference.copy(k.reference, std::min(it.reference.size(), sizeof k.reference));
  it.date.copy(k.date, std::min(it.date.size(), sizeof k.date));
  k.cash_book = it.cash_book;
  k.pence[0] = pence_of(it.net_received);
  k.pence[1] = pence_of(it.vat_received);
  k.pence[2] = pence_of(it.net_paid);
  k.pence[3] = pence_of(it.vat_paid);
  return k;
}

// The members are mixed in one by one, not as a whole struct, so padding bytes between them cannot
// make equal keys hash differently. Different keys may still share a hash, so a match is only a
// hint that find_double_entries confirms.
std::uint64_t hash_of(const EntryKey& k) {
  std::uint64_t h = 1469598103934665603ULL;
  auto mix = [&h](const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
  };
  mix(k.reference, sizeof k.reference);
  mix(k.date, sizeof k.date);
  mix(&k.cash_book, sizeof k.cash_book);
  mix(k.pence, sizeof k.pence);
  return h;
}

// The items of the boxes by the hash of their entry key, for the possible double entries.
struct Seen {
  std::uint64_t hash;
  long record;
  // Within one hash the lowest record number sorts first, and so becomes the entry that the others
  // are reported against, whatever order the walk met them in.
  bool operator<(const Seen& o) const { return hash != o.hash ? hash < o.hash : record < o.record; }
};

// The order of the tests matters: CCYYMMDD text compares in date order once it is known to be a
// date, so 20240401 is later than 20240331. Today's own date passes, and empty text counts as no
// date.
std::string date_fault(const std::string& date, const std::string& today) {
  if (date.find_first_not_of(' ') == std::string::npos) return "no date";
  if (!dbase::is_valid_date(date)) return "not a day";
  if (date > today) return "later than today";
  return "";
}

void add(VatReturn& r, ExceptionKind kind, const Item& item, std::string why) {
  r.exceptions[static_cast<std::size_t>(kind)].push_back({kind, item, std::move(why)});
}

// Each item of a run of equal keys after the first, as a possible double entry of the first.
void find_double_entries(VatReturn& r, std::vector<Seen>& seen) {
  std::sort(seen.begin(), seen.end());
  for (std::size_t i = 0; i < seen.size();) {
    std::size_t end = i + 1;
    while (end < seen.size() && seen[end].hash == seen[i].hash) ++end;
    // A hash met once cannot have a double, so its record is not read again. In a longer run with
    // records 12, 40 and 57 alike, 12 goes into firsts, and 40 and 57 are each reported as the
    // same as record 12.
    if (end - i > 1) {
      // Equal hashes: compare the keys themselves, each with the first of its own key.
      std::vector<std::pair<EntryKey, Item>> firsts;
      for (std::size_t j = i; j < end; ++j) {
        if (dbase::go_record(seen[j].record) != 0) continue;  // reported; the tool ends with 1
        const Item it = current_item();
        const EntryKey k = entry_key(it);
        const auto first = std::find_if(firsts.begin(), firsts.end(), [&k](const auto& f) { return f.first == k; });
        if (first == firsts.end()) {
          firsts.emplace_back(k, it);
        } else {
          add(r, ExceptionKind::kPossibleDuplicate, it, "the same as record " + std::to_string(first->second.record));
        }
      }
    }
    i = end;
  }
}

}  // namespace

const char* kind_label(ExceptionKind kind) { return kKinds[static_cast<int>(kind)].label; }
const char* kind_key(ExceptionKind kind) { return kKinds[static_cast<int>(kind)].key; }
bool blocks_filing(ExceptionKind kind) {
  return kind == ExceptionKind::kVatOutsideScope || kind == ExceptionKind::kVatNotAtRate;
}

std::size_t VatReturn::blocking() const {
  std::size_t n = 0;
  for (int k = 0; k < kExceptionKinds; ++k)
    if (blocks_filing(static_cast<ExceptionKind>(k))) n += exceptions[static_cast<std::size_t>(k)].size();
  return n;
}

double rounded_pence(double value) { return dbase::round_half_even(value, 2); }

// Rounding before truncating keeps a sum that the doubles hold just below a whole pound:
// 11.999999999 gives 12, where truncating alone would give 11.
double whole_pounds(double value) { return std::trunc(rounded_pence(value)); }

const char* box5_direction(const VatReturn& r) {
  // Compared to the penny, so sums of 10.001 and 10.004 count as the same and give no direction.
  const double due = rounded_pence(r.boxes[2]), reclaimed = rounded_pence(r.boxes[3]);
  if (due > reclaimed) return "to pay";
  if (due < reclaimed) return "to reclaim";
  return "nothing to pay or reclaim";
}

VatReturn work_out_return(const Range& periods, const std::string& today) {
  VatReturn r;
  r.periods = periods;
  // The rates must be loaded before the walk asks vat_rate for them.
  entry::load_vat_rates();
  // Without the cash book or its CBA5 index, the return comes back with zero boxes, no items and
  // no exceptions.
  if (use_table(TableId::kCashbook) < 0 || CBA5 < 0) return r;
  dbase::select_index(CBA5);
  double vat_received = 0, vat_paid = 0, net_received = 0, net_paid = 0;
  std::vector<Seen> seen;
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) {  // failures reported
    if (!periods.holds(dbase::field_integer(PERIOD))) continue;
    const Item it = current_item();
    // Tested before any sum, count or hash, so a marked item raises this one exception and is
    // never taken for a double entry.
    if (dbase::is_deleted()) {
      add(r, ExceptionKind::kMarkedForDeletion, it, "marked for deletion");
      continue;
    }
    ++r.items;
    // VAT is summed for every code, but net amounts only for codes other than 0. An item of code 0
    // with net 100.00 and VAT 5.00 received adds 5.00 to box 1, nothing to box 6, and appears as
    // an exception.
    vat_received += it.vat_received;
    vat_paid += it.vat_paid;
    if (it.vat_code != 0) {
      net_received += it.net_received;
      net_paid += it.net_paid;
    }
    const double rate = entry::vat_rate(it.vat_code);
    // The sides are checked apart and may fail differently, so one item can appear under several
    // kinds. Below, each kind quotes only the side that raised it, and both joins the two reasons
    // with a semicolon when both sides did.
    SideCheck received, paid;
    check_side("received", it.vat_code, rate, it.net_received, it.vat_received, &received);
    check_side("paid", it.vat_code, rate, it.net_paid, it.vat_paid, &paid);
    auto both = [](const std::string& a, const std::string& b) { return a.empty() ? b : b.empty() ? a : a + "; " + b; };
    if (received.outside_scope || paid.outside_scope)
      add(r, ExceptionKind::kVatOutsideScope, it,
          both(received.outside_scope ? received.why : "", paid.outside_scope ? paid.why : ""));
    if (received.not_at_rate || paid.not_at_rate)
      add(r, ExceptionKind::kVatNotAtRate, it,
          both(received.not_at_rate ? received.why : "", paid.not_at_rate ? paid.why : ""));
    if (received.no_vat || paid.no_vat)
      add(r, ExceptionKind::kNoVatAtRate, it, both(received.no_vat ? received.why : "", paid.no_vat ? paid.why : ""));
    // Net and VAT are tested separately, not as a total, so a net and VAT that cancel out still
    // count as an amount on that side.
    if ((it.net_received != 0 || it.vat_received != 0) && (it.net_paid != 0 || it.vat_paid != 0))
      add(r, ExceptionKind::kReceivedAndPaid, it, "received " + amount_text(it.net_received + it.vat_received) +
                                                      " and paid " + amount_text(it.net_paid + it.vat_paid));
    if (const std::string fault = date_fault(it.date, today); !fault.empty())
      add(r, ExceptionKind::kBadDate, it, fault);
    seen.push_back({hash_of(entry_key(it)), it.record});
  }
  find_double_entries(r, seen);
  // The walk adds exceptions in index order and the double entries come in hash order; sorting
  // brings each list into record order.
  for (auto& list : r.exceptions)
    std::stable_sort(list.begin(), list.end(),
                     [](const ReturnException& a, const ReturnException& b) { return a.item.record < b.item.record; });
  // The literal zeros are boxes 2, 8 and 9, and the 0.0 inside boxes 3 and 5 is box 2 again. With
  // 100.00 received and 130.00 paid, box 5 is 30.00; its sign is lost here, so box5_direction goes
  // back to boxes 3 and 4.
  r.boxes = {vat_received, 0.0, vat_received + 0.0, vat_paid, std::fabs(vat_received + 0.0 - vat_paid),
             net_received, net_paid, 0.0, 0.0};
  dbase::select_index(CBA5);
  return r;
}

}  // namespace tools::vat
