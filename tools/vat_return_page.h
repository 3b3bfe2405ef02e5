// The VAT return as a page in the style of the reports, for standard output or the printer,
// and as the JSON body of HMRC's VAT API.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "reports/report.h"
#include "tools/vat_return.h"

namespace tools::vat {

// Writes the return into rep, in the order the reader meets it:
//   the reports' header (date and time, YOURN) with " VAT Return" after the name;
//   "From Period  1      To Period  3" as the VAT summary has it, and the period key if any;
//   one line (or two) per box: its number, its wording on the return, and its amount (boxes 6
//   to 9 in whole pounds, with .00), and under box 5 whether it is to pay or to reclaim;
//   `status`, a line saying whether the return was filed or only shown;
//   "Exceptions to check before filing", then for every kind a line with its count (0 too),
//   followed by its items: record number, reference, date, cash book, VAT code, the four
//   amounts, and on the line below why.
// Page breaks as the reports make them (page_check after each line); the end is report_end.
void write_return_page(reports::Report& rep, const VatReturn& r, const std::string& period_key,
                       const std::string& status);

// The body of a VAT return as HMRC's VAT API takes it, with exactly its fields in its order:
// periodKey, vatDueSales (box 1), vatDueAcquisitions (2), totalVatDue (3),
// vatReclaimedCurrPeriod (4), netVatDue (5), totalValueSalesExVAT (6),
// totalValuePurchasesExVAT (7), totalValueGoodsSuppliedExVAT (8), totalAcquisitionsExVAT (9),
// finalised. The amounts are numbers rounded to the penny; boxes 6 to 9 are whole pounds. A
// JSON number has no trailing zeros of its own: 17.50 is written 17.5, and 1234.00 1234.0.
nlohmann::ordered_json return_body(const VatReturn& r, const std::string& period_key, bool finalised);

// The exceptions beside the body: {"counts": {kind key: n, ... every kind}, "items": [{"kind",
// "record", "reference", "date", "cashBook", "vatCode", "netReceived", "vatReceived",
// "netPaid", "vatPaid", "why"}, ...]} in kind order, then record order.
nlohmann::ordered_json exceptions_json(const VatReturn& r);

}  // namespace tools::vat
