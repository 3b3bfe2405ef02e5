// Cash-book items typed on the four entry forms (main-menu entries 2 to 5) as a person types
// them, and the CASHB1 record each becomes once accepted: the keys from the form's first field
// to the end of its read, and the record's bytes on disk after the form's hook, worked out here
// from what was typed, independently of the program.
//
// The amounts are chosen so that the VAT the gross and net VAT forms work out is exact in
// pence at the rates of the cash-book fixture (17.50 per cent for codes 1 and 5, 5.00 for 3 and
// 7, 0 for the others): at 17.50 a gross amount of 47 x k pence is 40 x k net and 7 x k VAT,
// and a net amount of 40 x k pence carries 7 x k of VAT.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace e2e {

// The forms by their main-menu entry; the analysis sheet, entry 6, has functions of its own.
enum class EntryForm { kNet = 2, kNonVat = 3, kGross = 4, kNetVat = 5, kSheet = 6 };

// Every value the forms take; a form uses those of its own fields. Amounts are in pence.
struct TypedItem {
  std::string ref = {};  // six characters, so typing it leaves the field by itself
  int book = 0;          // 0..99
  std::string date = {}; // CCYYMMDD, typed DDMMYY
  int period = 0;        // 0..99
  std::string details = {};  // up to 15 characters
  int vat_code = 0;      // 0..9
  long net_recd = 0, vat_recd = 0, net_paid = 0, vat_paid = 0;
  long gross_recd = 0, gross_paid = 0;  // the gross form only
  bool calculate = false;               // the net VAT form's "Calculate VAT?"
  int nominal = 0;       // 0..999
  int bank_rec = 0;      // 0..99
};

// A random item for `form` with reference `ref`: dates in 2025 and 2026, amounts below 10,000.
TypedItem random_item(std::mt19937& rng, EntryForm form, const std::string& ref);

// The keys that fill every field of `form` with the item, starting on the first field with any
// text in it (each field is blanked first), and end the read on the last one: accepted.
std::string form_keys(EntryForm form, const TypedItem& item);

// The record (deletion flag first, 72 bytes) that `base` becomes once the item has been typed
// over it on `form` and the form's hook has run: the fields the form shows as typed, the amounts
// the gross and net VAT forms work out, every other byte as in `base`.
std::string stored_record(EntryForm form, const TypedItem& item, const std::string& base);

// A blank record: what Add Blank starts from.
std::string blank_record();

// --- the multiple analysis sheet (entry 6) ------------------------------------------------
struct SheetLine {
  std::string details = {};  // up to 15 characters (the VAT line has none)
  long received = 0, paid = 0;  // pence
  int nominal = 0;
  int vat_code = 0;
};
struct TypedSheet {
  std::string ref = {};
  int book = 0;
  std::string date = {};  // CCYYMMDD
  int period = 0;
  std::vector<SheetLine> lines = {};  // nine
  SheetLine vat_line = {};
};

// A random sheet under `ref`: some lines filled, some blank, some with amounts of 0.
TypedSheet random_sheet(std::mt19937& rng, const std::string& ref);
// The keys that fill every field of a blank sheet, from its first field to the VAT line's VAT
// code, which ends the first reading as it is typed.
std::string sheet_keys(const TypedSheet& sheet);
// The records the sheet is posted as: each filled line (received plus paid above 0) in line
// order, then the VAT line if it is filled.
std::vector<std::string> sheet_records(const TypedSheet& sheet);

}  // namespace e2e
