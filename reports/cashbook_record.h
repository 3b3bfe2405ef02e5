// The fields of a CASHB1 record as the reports read them on every item: where each field
// stands in the record's bytes is found once, when a report starts its walk (resolve), and
// each read then takes the bytes of the current record (dbase::Table::buffer()) at that place,
// with no look-up of table or field and no copy.
//
// Every read gives what the engine's own reading of the field gives (dbase::field_text,
// field_integer, field_number): the common forms of a number (blanks, a sign, digits, two
// decimals at most) are read here, and any other form goes to the engine's reading of it.
// A field the table lacks (its handle invalid) reads as the engine reads it: blank text, 0.
//
// The record read is the one current in CASHB1 at the call: the places stay valid for the
// table's lifetime; the bytes only until it moves.
#pragma once

#include <string_view>

#include "dbase/dbase.h"
#include "reports/amounts.h"

namespace reports {

// One field's place in the record.
struct FieldPlace {
  int field = -1;   // in the table's layout; -1 for a field the table lacks
  int offset = 0;   // from the record's first byte (its deletion flag)
  int width = 0;    // 0 for a field the table lacks
  char type = '\0';
};

class CashbookRecord {
 public:
  // Finds the places of CASHB1's twelve fields (ledger's handles) in the open table. False,
  // with every read blank, when CASHB1 is not open.
  bool resolve();
  bool resolved() const { return table_ != nullptr; }

  // Every byte of the field as stored (empty for a field the table lacks).
  std::string_view stored(const FieldPlace& f) const {
    if (!table_ || f.width <= 0) return {};
    return std::string_view(bytes(f), static_cast<std::size_t>(f.width));
  }
  // The place of one of the twelve fields by its ledger handle (ledger::CB_NO).
  FieldPlace place_of(dbase::FieldHandle handle) const;
  // The field's stored text as dbase::field_text gives it: up to its first NUL byte, at most
  // 256 bytes.
  std::string_view text(const FieldPlace& f) const;
  // The whole number dbase::field_integer gives (a date field: its day number).
  long integer(const FieldPlace& f) const;
  // The number dbase::field_number gives, in hundredths rounded by the engine's rule
  // (dbase::round_to_units); beyond 64 bits, the nearest end of that range.
  Hundredths hundredths(const FieldPlace& f) const;
  // NETRECD, VATRECD, NETPAID and VATPAID.
  Amounts amounts() const {
    return {hundredths(netrecd), hundredths(vatrecd), hundredths(netpaid), hundredths(vatpaid)};
  }

  FieldPlace cashref2, cb_no, date, period, details, vat_code, netrecd, vatrecd, netpaid, vatpaid, nl_no,
      bank_rec;

 private:
  const char* bytes(const FieldPlace& f) const { return table_->buffer() + f.offset; }
  // What the engine reads for the field, for the forms not read here.
  double engine_number(const FieldPlace& f) const;

  const dbase::Table* table_ = nullptr;
};

// The hundredths of a number's text when it has one of the common forms: leading blanks (or
// NUL bytes), an optional sign followed by blanks, up to 16 digits with at most two of them
// after a point, then anything that is not a digit. False for every other text, whose
// number the engine's parse_number must read.
bool common_hundredths(std::string_view text, Hundredths& units);

}  // namespace reports
