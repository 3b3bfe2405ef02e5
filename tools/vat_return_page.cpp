/*
 * Turns one VatReturn, already worked out elsewhere, into printed lines or into JSON, and changes
 * nothing in it. The printing side shares the report's output model: its current row is the only
 * position kept between helpers, so each new line is placed at out.row() + 1 and must be followed
 * by next_line before the next begins. A false from that step passes up through the helpers and
 * ends the page. The JSON side uses the same rounding helpers on the same values, so its amounts
 * follow the page.
 */
#include "tools/vat_return_page.h"

#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "reports/report_formats.h"

namespace tools::vat {
namespace {

using reports::OutputModel;

// The wording of the nine boxes on the return.
constexpr const char* kBoxWording[9] = {
    "VAT due in the period on sales and other outputs",
    "VAT due in the period on acquisitions of goods made in Northern Ireland from EU Member States",
    "Total VAT due (the sum of boxes 1 and 2)",
    "VAT reclaimed in the period on purchases and other inputs (including acquisitions in Northern Ireland from "
    "EU Member States)",
    "Net VAT to pay to HMRC or reclaim (the difference between boxes 3 and 4)",
    "Total value of sales and all other outputs excluding any VAT. Include your box 8 figure",
    "Total value of purchases and all other inputs excluding any VAT. Include your box 9 figure",
    "Total value of dispatches of goods and related costs (excluding VAT) from Northern Ireland to EU Member States",
    "Total value of acquisitions of goods and related costs (excluding VAT) made in Northern Ireland from EU Member "
    "States",
};

// The wording fills columns 5 to 58 and the amount columns 62 to 77, so a full line of wording
// still leaves three blank columns before the figure.
constexpr int kBoxCol = 1, kWordingCol = 5, kWordingWidth = 54, kBoxAmountCol = 62, kBoxAmountWidth = 16;
// An exception's line: record, reference, date, cash book, code and the four amounts.
constexpr int kRecordCol = 1, kRefCol = 9, kDateCol = 16, kBookCol = 25, kCodeCol = 28;
// The amount fields are 10, 9, 10 and 9 wide and meet without a gap: 30 + 10 = 40, 40 + 9 = 49, 49
// + 10 = 59. Widening one means moving all those to its right.
constexpr int kNetRecdCol = 30, kVatRecdCol = 40, kNetPaidCol = 49, kVatPaidCol = 59;
constexpr int kWhyCol = 9;

// The text cut at blanks into lines of at most width characters.
std::vector<std::string> wrap(std::string_view text, int width) {
  // Starting with one empty line means the result is never empty, so write_box can take lines[0]
  // unchecked.
  std::vector<std::string> lines(1);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    // The 1 is the blank before the word. Box 2 at width 54 reaches exactly 54 with "made in",
    // which fits; "Northern" would make 63 and starts the second line. A word longer than width is
    // not split but stands on its own line.
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > static_cast<std::size_t>(width))
      lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
    // Steps over the blank. After the last word this is one past the size, which ends the loop.
    at = end + 1;
  }
  return lines;
}

// The walk's line step: the line written is counted, then the page checked.
bool next_line(reports::Report& rep) {
  rep.count_line();
  return rep.page_check();
}

// box is 1 to 9 and is used unchecked as an index. shown must already be rounded as it is to
// appear.
bool write_box(reports::Report& rep, int box, double shown) {
  OutputModel& out = rep.out();
  const std::vector<std::string> lines = wrap(kBoxWording[box - 1], kWordingWidth);
  // Taken once so that number, wording and amount share a line. Later lines read out.row() afresh,
  // since the page check may have moved it.
  const int row = out.row() + 1;
  out.write_integer(row, kBoxCol, box, 2);
  out.write(row, kWordingCol, lines[0]);
  out.write_number(row, kBoxAmountCol, shown, kBoxAmountWidth, 2);
  if (!next_line(rep)) return false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    out.write(out.row() + 1, kWordingCol, lines[i]);
    if (!next_line(rep)) return false;
  }
  return true;
}

bool write_item(reports::Report& rep, const ReturnException& e) {
  OutputModel& out = rep.out();
  const Item& it = e.item;
  const int row = out.row() + 1;
  out.write_integer(row, kRecordCol, it.record, 7);
  out.write_len(row, kRefCol, it.reference, 6);
  out.write(row, kDateCol, reports::date_text(it.date, reports::DatePicture::kDayMonthYear));
  out.write_integer(row, kBookCol, it.cash_book, 2);
  out.write_integer(row, kCodeCol, it.vat_code, 1);
  out.write_number(row, kNetRecdCol, it.net_received, 10, 2);
  out.write_number(row, kVatRecdCol, it.vat_received, 9, 2);
  out.write_number(row, kNetPaidCol, it.net_paid, 10, 2);
  out.write_number(row, kVatPaidCol, it.vat_paid, 9, 2);
  if (!next_line(rep)) return false;
  out.write(out.row() + 1, kWhyCol, e.why);
  return next_line(rep);
}

bool write_exceptions(reports::Report& rep, const VatReturn& r) {
  OutputModel& out = rep.out();
  // Even a blank line goes through next_line, so that it counts towards the length of the page.
  out.write(out.row() + 1, 1, "");
  if (!next_line(rep)) return false;
  out.write(out.row() + 1, 1, "Exceptions to check before filing");
  if (!next_line(rep)) return false;
  // Each heading ends in the last column of what stands under it.
  const int row = out.row() + 1;
  out.write(row, kRecordCol + 1, "Record");
  out.write(row, kRefCol, "Ref");
  out.write(row, kDateCol, "Date");
  out.write(row, kBookCol, "CB");
  out.write(row, kCodeCol, "V");
  out.write(row, kNetRecdCol + 2, "Net recd");
  out.write(row, kVatRecdCol + 1, "Vat recd");
  out.write(row, kNetPaidCol + 2, "Net paid");
  out.write(row, kVatPaidCol + 1, "Vat paid");
  if (!next_line(rep)) return false;
  // Relies on the kinds being numbered from 0 without gaps up to kExceptionKinds - 1.
  for (int k = 0; k < kExceptionKinds; ++k) {
    const ExceptionKind kind = static_cast<ExceptionKind>(k);
    const int count_row = out.row() + 1;
    // Same column and width as the record numbers, so the count lines up above them.
    out.write_integer(count_row, kRecordCol, static_cast<long>(r.of(kind).size()), 7);
    out.write(count_row, kRefCol, kind_label(kind));
    if (!next_line(rep)) return false;
    for (const ReturnException& e : r.of(kind))
      if (!write_item(rep, e)) return false;
  }
  return true;
}

}  // namespace

void write_return_page(reports::Report& rep, const VatReturn& r, const std::string& period_key,
                       const std::string& status) {
  if (!rep.report_header({1, 23, 80})) return;
  OutputModel& out = rep.out();
  // Written at the current position, not on a new row, so that it continues the header's line.
  out.write(out.row(), out.col(), " VAT Return");
  const int row = out.row() + 1;
  out.write(row, 1, "From Period ");
  // The label is 12 characters from column 1, so the number starts right after it at 13; likewise
  // 21 + 10 = 31 below.
  out.write_integer(row, 13, r.periods.from, 2);
  out.write(row, 21, "To Period ");
  out.write_integer(row, 31, r.periods.to, 2);
  if (!period_key.empty()) out.write(row, 41, "Period key " + period_key);
  if (!next_line(rep)) return;
  out.write(out.row() + 1, 1, "");
  if (!next_line(rep)) return;
  for (int box = 1; box <= 9; ++box) {
    const double value = r.boxes[box - 1];
    // Each box is rounded from its own stored value; no total is added up again here. The split
    // after box 5 is the one return_body makes.
    if (!write_box(rep, box, box <= 5 ? rounded_pence(value) : whole_pounds(value))) return;
    if (box == 5) {
      out.write(out.row() + 1, kWordingCol, std::string("Box 5 is ") + box5_direction(r));
      if (!next_line(rep)) return;
    }
  }
  out.write(out.row() + 1, 1, "");
  if (!next_line(rep)) return;
  out.write(out.row() + 1, 1, status);
  if (!next_line(rep)) return;
  if (!write_exceptions(rep, r)) return;
  // Reached only when every line went out; all the earlier returns skip it.
  rep.report_end();
}

nlohmann::ordered_json return_body(const VatReturn& r, const std::string& period_key, bool finalised) {
  const auto& b = r.boxes;
  // The ordered type keeps fields in the order they are assigned; plain nlohmann::json would sort
  // them by name. Reordering the lines below therefore reorders the body.
  nlohmann::ordered_json j;
  // Present even when the key is empty, whereas the page leaves the key out.
  j["periodKey"] = period_key;
  j["vatDueSales"] = rounded_pence(b[0]);
  j["vatDueAcquisitions"] = rounded_pence(b[1]);
  j["totalVatDue"] = rounded_pence(b[2]);
  j["vatReclaimedCurrPeriod"] = rounded_pence(b[3]);
  j["netVatDue"] = rounded_pence(b[4]);
  j["totalValueSalesExVAT"] = whole_pounds(b[5]);
  j["totalValuePurchasesExVAT"] = whole_pounds(b[6]);
  j["totalValueGoodsSuppliedExVAT"] = whole_pounds(b[7]);
  j["totalAcquisitionsExVAT"] = whole_pounds(b[8]);
  j["finalised"] = finalised;
  return j;
}

nlohmann::ordered_json exceptions_json(const VatReturn& r) {
  nlohmann::ordered_json counts = nlohmann::ordered_json::object();
  // Made an array at once so that a return with no exceptions gives [] and not null.
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (int k = 0; k < kExceptionKinds; ++k) {
    const ExceptionKind kind = static_cast<ExceptionKind>(k);
    counts[kind_key(kind)] = r.of(kind).size();
    for (const ReturnException& e : r.of(kind)) {
      const Item& it = e.item;
      // Trailing blanks are cut from the reference: in "AB12  " the last other character is at 3,
      // so 4 are kept. With nothing but blanks the search gives npos, and npos + 1 wraps to 0,
      // leaving an empty string. The date goes out as stored, not in the page's day-month-year
      // form.
      items.push_back({{"kind", kind_key(kind)},
                       {"record", it.record},
                       {"reference", it.reference.substr(0, it.reference.find_last_not_of(' ') + 1)},
                       {"date", it.date},
                       {"cashBook", it.cash_book},
                       {"vatCode", it.vat_code},
                       {"netReceived", rounded_pence(it.net_received)},
                       {"vatReceived", rounded_pence(it.vat_received)},
                       {"netPaid", rounded_pence(it.net_paid)},
                       {"vatPaid", rounded_pence(it.vat_paid)},
                       {"why", e.why}});
    }
  }
  // Each inner pair starts with a string, so the library builds an object from the list and not an
  // array of arrays.
  return {{"counts", counts}, {"items", items}};
}

}  // namespace tools::vat
