#include "reports/trial_balance_groups.h"

#include <cmath>
#include <map>
#include <vector>

#include "ledger/ledger.h"

namespace reports {
namespace {

using namespace ledger;
using GroupMap = std::map<long, TrialGroup>;

// The record number's bits mixed (splitmix64): sums of these tell sets of records apart.
std::uint64_t mixed(long record) {
  std::uint64_t x = static_cast<std::uint64_t>(record) + 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

void add(TrialGroup& g, const Amounts& item, long record) {
  if (g.items++ == 0) g.first_record = record;
  g.sums.add(item);
  g.records += mixed(record);
}

// The groups of one side as a read in record order gathers them: those of the numbers a key
// field of its width holds without a sign (0 to 99 for two digits; up to 999) by position,
// any other in a map.
class Gathering {
 public:
  explicit Gathering(const FieldPlace& key) {
    for (int digits = 0; digits < key.width && digits < 3; ++digits) direct_size_ *= 10;
  }
  TrialGroup& operator[](long number) {
    if (number >= 0 && number < direct_size_) {
      if (direct_.empty()) direct_.resize(static_cast<std::size_t>(direct_size_));
      return direct_[static_cast<std::size_t>(number)];
    }
    return others_[number];
  }
  // Every group that has an item, by number.
  GroupMap groups() && {
    for (std::size_t n = 0; n < direct_.size(); ++n)
      if (direct_[n].items > 0) others_.emplace(static_cast<long>(n), direct_[n]);
    return std::move(others_);
  }

 private:
  long direct_size_ = 1;
  std::vector<TrialGroup> direct_;
  GroupMap others_;
};

struct Gathered {
  GroupMap nominal, bank;
  Amounts all;  // every item, in record order
};

// One read of CASHB1 in record order: the groups of the sides asked for.
Gathered gather(const CashbookRecord& item, bool nominal, bool bank) {
  Gathering nominal_groups(item.nl_no), bank_groups(item.cb_no);
  Gathered g;
  const long at = dbase::at_eof() ? 0 : dbase::record_number();
  const int order = dbase::select_index(-1);
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) {
    const Amounts amounts = item.amounts();
    const long record = dbase::record_number();
    if (nominal) {
      add(nominal_groups[item.integer(item.nl_no)], amounts, record);
      g.all.add(amounts);
    }
    if (bank) add(bank_groups[item.integer(item.cb_no)], amounts, record);
  }
  dbase::select_index(order);
  if (at > 0) (void)dbase::go_record(at);  // as it was, until the report leaves it where its walks end
  g.nominal = std::move(nominal_groups).groups();
  g.bank = std::move(bank_groups).groups();
  return g;
}

// True when a walk of `index` meets exactly `groups`: the keys of its entries ascend, each
// the whole number of a group, under which stand that group's records (the same count and
// the same sum of mixed record numbers) in record order, and every group is there.
bool walk_meets(int index, const GroupMap& groups) {
  const TrialGroup* group = nullptr;
  double key = 0;
  long items = 0, last = 0;
  std::uint64_t records = 0;
  std::size_t met = 0;
  bool same = true;
  auto group_complete = [&] { return !group || (items == group->items && records == group->records); };
  const int r = dbase::visit_index_entries(index, [&](double k, long recno) {
    if (!group || k != key) {
      const bool ascending = !group || k > key;
      const auto it = std::fabs(k) < 1e15 && std::trunc(k) == k ? groups.find(static_cast<long>(k)) : groups.end();
      if (!ascending || !group_complete() || it == groups.end()) return same = false;
      group = &it->second;
      key = k;
      items = 0, last = 0, records = 0;
      ++met;
    } else if (recno <= last) {
      return same = false;
    }
    last = recno;
    ++items;
    records += mixed(recno);
    return true;
  });
  return r == 0 && same && group_complete() && met == groups.size();
}

class GatheredGroups : public TrialGroups {
 public:
  GatheredGroups(GroupMap groups, const Amounts& all) : groups_(std::move(groups)), at_(groups_.begin()), all_(all) {}
  bool next(long* number, TrialGroup* group) override {
    if (at_ == groups_.end()) return false;
    *number = at_->first;
    *group = at_->second;
    ++at_;
    return true;
  }
  Amounts all() const override { return all_; }

 private:
  GroupMap groups_;
  GroupMap::const_iterator at_;
  Amounts all_;
};

// A walk of the index as it stands, one run of items of one number at a time. Between two
// runs the caller may go to other records; the walk goes back to where it stopped.
class WalkedGroups : public TrialGroups {
 public:
  WalkedGroups(const CashbookRecord& item, int index, const FieldPlace& key) : item_(item), index_(index), key_(key) {}
  bool next(long* number, TrialGroup* group) override {
    if (use_table(TableId::kCashbook) < 0) return false;
    dbase::select_index(index_);
    if (!started_) {
      (void)dbase::go_top();
      started_ = true;
    } else if (next_record_ > 0) {
      (void)dbase::go_record(next_record_);
    }
    if (next_record_ < 0 || dbase::at_eof()) return false;
    *group = TrialGroup{};
    *number = item_.integer(key_);
    do {
      const Amounts amounts = item_.amounts();
      add(*group, amounts, dbase::record_number());
      all_.add(amounts);
      (void)dbase::skip(1);
    } while (!dbase::at_eof() && item_.integer(key_) == *number);
    next_record_ = dbase::at_eof() ? -1 : dbase::record_number();
    return true;
  }
  Amounts all() const override { return all_; }

 private:
  const CashbookRecord& item_;
  int index_;
  FieldPlace key_;
  bool started_ = false;
  long next_record_ = 0;  // the first record of the next run; -1 past the last
  Amounts all_;
};

std::unique_ptr<TrialGroups> side(const CashbookRecord& item, int index, const FieldPlace& key, GroupMap& gathered,
                                  const Amounts& all) {
  if (index < 0) return std::make_unique<GatheredGroups>(GroupMap{}, Amounts{});
  if (walk_meets(index, gathered)) return std::make_unique<GatheredGroups>(std::move(gathered), all);
  return std::make_unique<WalkedGroups>(item, index, key);
}

}  // namespace

TrialSides trial_sides(Report& rep) {
  TrialSides sides;
  const bool open = use_table(TableId::kCashbook) >= 0 && (CBA4 >= 0 || CBA3 >= 0);
  CashbookRecord& item = rep.item();
  if (open) item.resolve();
  for (int index : {CBA4, CBA3})
    if (open && index >= 0) rep.check_index_count(index);
  Gathered g = open ? gather(item, CBA4 >= 0, CBA3 >= 0) : Gathered{};
  sides.nominal = side(item, open ? CBA4 : -1, item.nl_no, g.nominal, g.all);
  sides.bank = side(item, open ? CBA3 : -1, item.cb_no, g.bank, Amounts{});
  return sides;
}

}  // namespace reports
