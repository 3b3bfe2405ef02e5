// Report 9: the names file three times. First every name in NAM1 order; then, under a
// heading of their own, the cash books (CASHB_NO above 0) in NAM2 order followed at once by
// the nominal accounts (NOMINAL_NO above 0) in NAM3 order. A name that is both is in all
// three lists; one that is neither only in the first. page_check follows every record of
// the second and third walks, listed or not.
#include "ledger/ledger.h"
#include "reports/reports.h"

namespace reports {
namespace {

using namespace ledger;

constexpr const char* kHeading[] = {
    " Names Under Name Order.",
    "=========================",
    " Names          CBNO NLNO",
    "=========================",
};

void line(Report& rep, int rows_down, const char* text) {
  rep.out().write(rep.out().row() + rows_down, 1, text);
  rep.count_line();
}

void names_line(Report& rep) {
  rep.count_line();
  const int row = rep.out().row() + 1;
  rep.show_field(row, 1, ALLNAMES);
  rep.show_field(row, 18, CASHB_NO);
  rep.show_field(row, 21, NOMINAL_NO);
}

enum class Listed { kEvery, kCashBooks, kNominalAccounts };

// One walk of NAMES1 in the order of *index (read once use_table has opened the indexes
// again). False once the report has ended.
bool list(Report& rep, const int* index, Listed which) {
  if (use_table(TableId::kNames) < 0 || *index < 0) return true;
  dbase::select_index(*index);
  rep.check_index_count(*index);
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) {
    const bool listed = which == Listed::kEvery ||
                        (which == Listed::kCashBooks && dbase::field_integer(CASHB_NO) > 0) ||
                        (which == Listed::kNominalAccounts && dbase::field_integer(NOMINAL_NO) > 0);
    if (listed) names_line(rep);
    if (!rep.page_check()) return false;
  }
  return true;
}

}  // namespace

void names_report(Report& rep) {
  if (!rep.report_header({0, 23, 121})) return;
  for (const char* text : kHeading) line(rep, 1, text);
  if (!list(rep, &NAM1, Listed::kEvery)) return;
  line(rep, 2, " Names          CBNO NLNO");
  line(rep, 1, "------------------------");
  if (!list(rep, &NAM2, Listed::kCashBooks)) return;
  if (!list(rep, &NAM3, Listed::kNominalAccounts)) return;
  rep.report_end();
}

}  // namespace reports
