/*
 * Reads the filed VAT returns into plain records and decides from them which cash-book items may
 * not change. read_filed_returns() fills the list, the lock queries search it, and
 * locked_change_refusal() and locked_item_keeper() apply them to raw record images, taking PERIOD
 * straight from the bytes. The refusal works on a list its caller has already read, while the
 * keeper reads its own.
 */
#include "ledger/vat_returns.h"

#include <memory>
#include <string_view>

#include "dbase/numeric.h"

namespace ledger {
namespace {

constexpr const char* kBoxFields[9] = {"BOX1", "BOX2", "BOX3", "BOX4", "BOX5", "BOX6", "BOX7", "BOX8", "BOX9"};

// The position of the field named in the table's layout, or -1 after reporting it missing.
int field_at(const dbase::Table& t, const char* name) {
  const dbase::FieldInfo* f = t.layout().find(name);
  if (!f) {
    dbase::report_error(dbase::kErrFieldName, {name});
    return -1;
  }
  // find() returns a pointer into the layout's field array, so the distance from its start is the
  // position that field_number() and field_text() take.
  return static_cast<int>(f - t.layout().fields.data());
}

std::string trimmed(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

}  // namespace

std::vector<dbase::FieldSpec> vat_return_fields() {
  std::vector<dbase::FieldSpec> fields = {
      {"FROM_PER", 'N', 2, 0}, {"TO_PER", 'N', 2, 0}, {"FILED", 'D', 8, 0}, {"PERIODKEY", 'C', 4, 0}};
  for (const char* box : kBoxFields) fields.push_back({box, 'N', 13, 2});
  fields.push_back({"LOCKED", 'L', 1, 0});
  return fields;
}

int read_filed_returns(std::vector<FiledReturn>* returns) {
  returns->clear();
  const std::string path = dbase::find_file_nocase(kVatReturnsFile);
  if (!dbase::file_system().exists(path)) return 0;
  // A tool that only reads opens it so too: nothing of VATRET.DBF is written then, not even
  // what an opening for writing would mend.
  std::unique_ptr<dbase::Table> t =
      dbase::read_only() ? dbase::Table::open_read_only(path) : dbase::Table::open(path, false);
  if (!t) return -1;
  const int from = field_at(*t, "FROM_PER"), to = field_at(*t, "TO_PER"), filed = field_at(*t, "FILED"),
            key = field_at(*t, "PERIODKEY"), locked = field_at(*t, "LOCKED");
  int boxes[9];
  bool found = from >= 0 && to >= 0 && filed >= 0 && key >= 0 && locked >= 0;
  // field_at() stands before "&& found" so that it runs for every box: each missing field is then
  // reported, not just the first.
  for (int b = 0; b < 9; ++b) found = (boxes[b] = field_at(*t, kBoxFields[b])) >= 0 && found;
  if (!found) return -1;
  for (long n = 1; n <= t->record_count(); ++n) {
    if (t->go(n) != 0) return -1;
    if (t->deleted()) continue;
    FiledReturn r;
    r.record = n;
    r.from_per = static_cast<int>(dbase::whole_number(t->field_number(from)));
    r.to_per = static_cast<int>(dbase::whole_number(t->field_number(to)));
    r.filed = std::string(t->field_text(filed));
    r.period_key = trimmed(t->field_text(key));
    for (int b = 0; b < 9; ++b) r.boxes[b] = t->field_number(boxes[b]);
    // An empty or blank flag counts as unlocked; besides T, the other dBASE marks for true, t, Y
    // and y, lock as well.
    const char flag = t->field_text(locked).empty() ? ' ' : t->field_text(locked)[0];
    r.locked = flag == 'T' || flag == 't' || flag == 'Y' || flag == 'y';
    returns->push_back(std::move(r));
  }
  return 0;
}

bool locked_return_for_any(const std::vector<FiledReturn>& returns) {
  for (const FiledReturn& r : returns)
    if (r.locked) return true;
  return false;
}

const FiledReturn* locked_return_for(const std::vector<FiledReturn>& returns, long period) {
  for (const FiledReturn& r : returns)
    if (r.locked && r.holds(period)) return &r;
  return nullptr;
}

std::string period_locked_text(long period, const FiledReturn& r) {
  std::string filed = "  /  /  ";
  // Turns "20270407" into "07/04/27"; a text that is not eight digits keeps the blank picture.
  if (r.filed.size() == 8 && r.filed.find_first_not_of("0123456789") == std::string::npos)
    filed = r.filed.substr(6, 2) + "/" + r.filed.substr(4, 2) + "/" + r.filed.substr(2, 2);
  return "Period " + std::to_string(period) + " is in the VAT return filed " + filed + " (periods " +
         std::to_string(r.from_per) + " to " + std::to_string(r.to_per) + ")";
}

namespace {

// PERIOD of a record image of the cash book.
long period_of(const dbase::Table& cashbook, const char* record) {
  const dbase::FieldInfo* f = cashbook.layout().find("PERIOD");
  if (!f) return 0;
  return dbase::whole_number(dbase::parse_number(std::string_view(record + f->offset, f->width)));
}

// Whether the images differ in BANK_REC alone (or not at all).
bool only_bank_rec_differs(const dbase::Table& cashbook, const char* before, const char* after) {
  const dbase::FieldInfo* rec = cashbook.layout().find("BANK_REC");
  const int len = cashbook.layout().record_length;
  for (int i = 0; i < len; ++i) {
    // Skips the bytes of BANK_REC. The deletion flag at the front is still compared, so two images
    // that differ in it do not pass as a mere clearing.
    if (rec && i >= rec->offset && i < rec->offset + rec->width) continue;
    if (before[i] != after[i]) return false;
  }
  return true;
}

}  // namespace

std::string locked_change_refusal(const std::vector<FiledReturn>& returns, const dbase::Table& cashbook,
                                  const char* before, const char* after) {
  if (!locked_return_for_any(returns)) return "";
  // Needs both images, so an addition or a change of the deletion flag alone does not pass here
  // and goes on to the period test.
  if (before && after && only_bank_rec_differs(cashbook, before, after)) return "";
  // Both images are tested: moving an item from open period 5 into locked period 3 is refused just
  // as moving it out is. The old image comes first, so its return is the one named when both
  // periods are locked.
  for (const char* image : {before, after}) {
    if (!image) continue;
    const long period = period_of(cashbook, image);
    if (const FiledReturn* r = locked_return_for(returns, period)) return period_locked_text(period, *r);
  }
  return "";
}

std::function<bool(const char* record)> locked_item_keeper(const dbase::Table& cashbook, long* kept,
                                                           bool* unreadable) {
  *kept = 0;
  std::vector<FiledReturn> returns;
  *unreadable = read_filed_returns(&returns) != 0;
  if (*unreadable || !locked_return_for_any(returns)) return {};
  // The function returned holds its own list of returns but only a reference to cashbook and the
  // pointer kept, so both must outlive it. Each call that keeps a record adds one to *kept.
  return [&cashbook, kept, returns = std::move(returns)](const char* record) {
    if (!locked_return_for(returns, period_of(cashbook, record))) return false;
    ++*kept;
    return true;
  };
}

}  // namespace ledger
