#include "entry/vat_entry.h"

#include "dbase/dbase.h"
#include "entry/names_lookup.h"
#include "entry/vat.h"
#include "ledger/ledger.h"

namespace entry {

double gross_received = 0;
double gross_paid = 0;
std::int16_t calculate_vat = 0;

namespace {

// Stores what a calculation worked out into the current CASHB1 record. An amount whose field
// the table lacks (said at start-up) is said again, since the record is stored without it.
void store(const WorkedAmounts& worked) {
  const struct {
    const std::optional<double>& amount;
    dbase::FieldHandle field;
    const char* name;
  } places[] = {{worked.net_received, ledger::NETRECD, "NETRECD"},
                {worked.vat_received, ledger::VATRECD, "VATRECD"},
                {worked.net_paid, ledger::NETPAID, "NETPAID"},
                {worked.vat_paid, ledger::VATPAID, "VATPAID"}};
  for (const auto& place : places)
    if (place.amount && dbase::write_field(place.field, *place.amount) != 0)
      dbase::report_error(dbase::kErrFieldName, {place.name});
}

}  // namespace

void gross_calculation(int window, int row) {
  store(split_gross_amounts(gross_received, gross_paid, current_vat_rate()));
  gross_received = gross_paid = 0;
  names_lookup(window, row);
}

void net_vat_calculation(int window, int row) {
  if (calculate_vat) {
    store(vat_on_net_amounts(dbase::field_number(ledger::NETRECD),
                             dbase::field_number(ledger::NETPAID), current_vat_rate()));
  }
  calculate_vat = 0;
  names_lookup(window, row);
}

void clear_screen_variables() {
  gross_received = gross_paid = 0;
  calculate_vat = 0;
}

}  // namespace entry
