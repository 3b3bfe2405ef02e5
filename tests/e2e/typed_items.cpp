/*
 * Turns an item or an analysis sheet into two independent results: the keys that type it and the
 * record bytes expected on disk. For the forms both walk the same field list, so a field that a
 * form lacks is neither typed nor stored and keeps the bytes of the base record. Amounts that a
 * form works out are written over the typed ones afterwards. A sheet has its own field order and
 * gives one record for each filled line, with its heading repeated in each.
 */
#include "tests/e2e/typed_items.h"

#include <cstdio>
#include <vector>

#include "tests/e2e/cashbook_fixture.h"

namespace e2e {
namespace {

// One name serves both for typing a field (field_keys) and for placing it in the record (store),
// so a new field needs a case in both.
enum class Field { kRef, kBook, kDate, kPeriod, kDetails, kVatCode, kGrossRecd, kNetRecd, kVatRecd,
                   kGrossPaid, kNetPaid, kVatPaid, kFlag, kNominal, kBankRec };
using F = Field;

// Each form's fields in cursor order.
const std::vector<Field>& fields_of(EntryForm form) {
  // The keys go out as one unbroken string, so the order here must match the cursor's: a field out
  // of place would send each later value into the wrong one.
  static const std::vector<Field> net = {F::kRef, F::kBook, F::kDate, F::kPeriod, F::kDetails,
                                         F::kVatCode, F::kNetRecd, F::kVatRecd, F::kNetPaid,
                                         F::kVatPaid, F::kNominal, F::kBankRec};
  static const std::vector<Field> non_vat = {F::kRef, F::kBook, F::kDate, F::kPeriod, F::kDetails,
                                             F::kNetRecd, F::kNetPaid, F::kNominal, F::kBankRec};
  static const std::vector<Field> gross = {F::kRef, F::kBook, F::kDate, F::kPeriod, F::kDetails,
                                           F::kVatCode, F::kGrossRecd, F::kNetRecd, F::kVatRecd,
                                           F::kGrossPaid, F::kNetPaid, F::kVatPaid, F::kNominal,
                                           F::kBankRec};
  static const std::vector<Field> net_vat = {F::kRef, F::kBook, F::kDate, F::kPeriod, F::kDetails,
                                             F::kVatCode, F::kFlag, F::kNetRecd, F::kVatRecd,
                                             F::kNetPaid, F::kVatPaid, F::kNominal, F::kBankRec};
  switch (form) {
    case EntryForm::kNet: return net;
    case EntryForm::kNonVat: return non_vat;
    case EntryForm::kGross: return gross;
    // Sheets go through sheet_keys and sheet_records and have no list here.
    case EntryForm::kNetVat: case EntryForm::kSheet: break;
  }
  return net_vat;
}

constexpr char kBlankToEnd = '\x19';  // Ctrl+Y: blanks the field from the cursor on

// The rates of the cash-book fixture as units that keep the arithmetic exact: a gross amount
// of `gross` pence is `net` net and `gross - net` VAT; a net amount of `net` pence carries
// `gross - net` of VAT. Codes 1 and 5 are at 17.50 (VAT1 and VAT5 of the fixture), 3 and 7 at
// 5.00 (the set-up tool's VAT3 and VAT7), every other code at 0.
struct RateUnits {
  long gross, net;
};
// 47/40 is 1.175 and 21/20 is 1.05, both in lowest terms. The pair 1 and 1 makes gross equal net,
// so the VAT comes out as 0 without a special case.
RateUnits units_of(int vat_code) {
  switch (vat_code) {
    case 1: case 5: return {47, 40};
    case 3: case 7: return {21, 20};
    default: return {1, 1};
  }
}

// A whole number into a numeric field `width` wide: blanked, the digits, and Enter unless the
// digits fill the field (which then leaves it by itself).
std::string whole_keys(int value, int width) {
  // In a field 2 wide, 7 is typed as Ctrl+Y, 7, Enter, but 42 as Ctrl+Y, 4, 2: an Enter after that
  // would land in the next field. The value must not have more digits than the field.
  const std::string digits = std::to_string(value);
  return kBlankToEnd + digits + (static_cast<int>(digits.size()) < width ? "\r" : "");
}

// An amount into an 8-wide field with 2 decimals: the point puts the whole part in place and
// sets the decimals to 0; a second decimal fills the field, which leaves it.
std::string amount_keys(long pence) {
  std::string keys = kBlankToEnd + std::to_string(pence / 100) + ".";
  // 12345 pence is typed 123.45 without Enter, 12340 as 123.4 and Enter, 12300 as 123. and Enter.
  // A zero in the tenths is still typed when hundredths follow, as in 123.05.
  const long tenths = pence % 100 / 10, hundredths = pence % 10;
  if (hundredths != 0) return keys + std::to_string(tenths) + std::to_string(hundredths);
  if (tenths != 0) keys += std::to_string(tenths);
  return keys + "\r";
}

std::string amount_text(long pence) {
  char text[32];
  // Five places, the point and two decimals make 8 characters for amounts up to 99999.99; 5 pence
  // becomes "    0.05".
  std::snprintf(text, sizeof text, "%5ld.%02ld", pence / 100, pence % 100);
  return text;
}

std::string whole_text(int value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*d", width, value);
  return text;
}

// Reference, date, VAT code and flag get no blanking key, because their characters cover the whole
// field. The date 20260203 is typed 030226.
std::string field_keys(Field f, const TypedItem& item) {
  switch (f) {
    case F::kRef: return item.ref;
    case F::kBook: return whole_keys(item.book, 2);
    case F::kDate: return item.date.substr(6, 2) + item.date.substr(4, 2) + item.date.substr(2, 2);
    case F::kPeriod: return whole_keys(item.period, 2);
    case F::kDetails:
      return kBlankToEnd + item.details + (item.details.size() < 15 ? "\r" : "");
    case F::kVatCode: return std::to_string(item.vat_code);
    case F::kGrossRecd: return amount_keys(item.gross_recd);
    case F::kNetRecd: return amount_keys(item.net_recd);
    case F::kVatRecd: return amount_keys(item.vat_recd);
    case F::kGrossPaid: return amount_keys(item.gross_paid);
    case F::kNetPaid: return amount_keys(item.net_paid);
    case F::kVatPaid: return amount_keys(item.vat_paid);
    case F::kFlag: return item.calculate ? "Y" : "N";
    case F::kNominal: return whole_keys(item.nominal, 3);
    case F::kBankRec: return whole_keys(item.bank_rec, 2);
  }
  return {};
}

// The text must be exactly as long as the field; any other length would shift all the bytes behind
// it.
void put(std::string* record, DiskField at, const std::string& text) {
  record->replace(at.offset, at.width, text);
}

// Stores field f of the item into the record as the form leaves it (the screen variables, the
// gross amounts and the flag, are not in the record).
void store(Field f, const TypedItem& item, std::string* r) {
  switch (f) {
    case F::kRef: put(r, kRef, item.ref); break;
    case F::kBook: put(r, kBook, whole_text(item.book, 2)); break;
    case F::kDate: put(r, kDate, item.date); break;
    case F::kPeriod: put(r, kPeriod, whole_text(item.period, 2)); break;
    // Details may have at most 15 characters here: the subtraction is unsigned and would wrap
    // round to a huge count.
    case F::kDetails: put(r, kDetails, item.details + std::string(15 - item.details.size(), ' ')); break;
    case F::kVatCode: put(r, kVatCode, whole_text(item.vat_code, 1)); break;
    case F::kNetRecd: put(r, kNetRecd, amount_text(item.net_recd)); break;
    case F::kVatRecd: put(r, kVatRecd, amount_text(item.vat_recd)); break;
    case F::kNetPaid: put(r, kNetPaid, amount_text(item.net_paid)); break;
    case F::kVatPaid: put(r, kVatPaid, amount_text(item.vat_paid)); break;
    case F::kNominal: put(r, kNominal, whole_text(item.nominal, 3)); break;
    case F::kBankRec: put(r, kBankRec, whole_text(item.bank_rec, 2)); break;
    case F::kGrossRecd: case F::kGrossPaid: case F::kFlag: break;
  }
}

// Net and VAT of a gross amount at the item's rate (exact by the choice of amounts).
void split_gross(long gross, int vat_code, std::string* r, DiskField net, DiskField vat) {
  const RateUnits u = units_of(vat_code);
  // Dividing first is exact only because the gross is a multiple of u.gross. At code 1, 9400 pence
  // is 200 x 47, so the net is 200 x 40 = 8000 and the VAT 1400.
  const long net_pence = gross / u.gross * u.net;
  put(r, net, amount_text(net_pence));
  put(r, vat, amount_text(gross - net_pence));
}

long random_pence(std::mt19937& rng, long multiple_of = 1) {
  // Keeps amounts below 10,000.00: for multiples of 47 the limit is 21276, which gives 999972
  // pence at most.
  const long most = 999999 / multiple_of;
  // Many amounts are whole pounds or tens of pence, which are typed with fewer keys.
  switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
    case 0: return 0;
    case 1: return std::uniform_int_distribution<long>(1, most)(rng) * multiple_of;
    case 2: return std::uniform_int_distribution<long>(1, 99)(rng) * multiple_of;
    default: return std::uniform_int_distribution<long>(1, 9999 / multiple_of)(rng) * multiple_of * 100;
  }
}

}  // namespace

// Numeric fields start as spaces, not as zeros, so one that a form does not show stays blank.
std::string blank_record() { return std::string(72, ' '); }

TypedItem random_item(std::mt19937& rng, EntryForm form, const std::string& ref) {
  auto number = [&rng](int most) { return std::uniform_int_distribution<int>(0, most)(rng); };
  TypedItem item;
  item.ref = ref;
  item.book = number(99);
  char date[48];
  const int month = 1 + number(11);
  // Days run from 1 to 28, so the date exists in every month.
  std::snprintf(date, sizeof date, "%04d%02d%02d", 2025 + number(1), month, 1 + number(27));
  item.date = date;
  item.period = number(99);
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -&/";
  const int length = number(15);
  // sizeof counts the closing null too, so the last usable index is sizeof kLetters - 2.
  for (int i = 0; i < length; ++i) item.details.push_back(kLetters[number(sizeof kLetters - 2)]);
  item.vat_code = number(9);
  item.net_recd = random_pence(rng);
  item.vat_recd = random_pence(rng);
  item.net_paid = random_pence(rng);
  item.vat_paid = random_pence(rng);
  item.nominal = number(999);
  item.bank_rec = number(99);
  const RateUnits u = units_of(item.vat_code);
  if (form == EntryForm::kGross) {
    // Either gross amount is often 0, once by this draw and again within random_pence, so that the
    // cases of one side, both sides and neither all come up.
    item.gross_recd = number(1) ? random_pence(rng, u.gross) : 0;
    item.gross_paid = number(1) ? random_pence(rng, u.gross) : 0;
  }
  if (form == EntryForm::kNetVat) {
    item.calculate = number(3) != 0;
    if (item.calculate) {
      // The net amounts are drawn again as multiples of u.net, so that the VAT worked out in
      // stored_record has no remainder.
      item.net_recd = random_pence(rng, u.net);
      item.net_paid = random_pence(rng, u.net);
    }
  }
  return item;
}

std::string form_keys(EntryForm form, const TypedItem& item) {
  std::string keys;
  for (Field f : fields_of(form)) keys += field_keys(f, item);
  return keys;
}

std::string stored_record(EntryForm form, const TypedItem& item, const std::string& base) {
  std::string r = base;
  for (Field f : fields_of(form)) store(f, item, &r);
  if (form == EntryForm::kGross) {
    // Received goes first: with both gross amounts above 0 only the received side is split, and
    // the paid net and VAT stay as typed. With neither, all four stay as typed.
    if (item.gross_recd > 0) {
      split_gross(item.gross_recd, item.vat_code, &r, kNetRecd, kVatRecd);
    } else if (item.gross_paid > 0) {
      split_gross(item.gross_paid, item.vat_code, &r, kNetPaid, kVatPaid);
    }
  }
  if (form == EntryForm::kNetVat && item.calculate) {
    const RateUnits u = units_of(item.vat_code);
    // Code 3 and a net of 2000 pence give 2000 / 20 x 1 = 100 of VAT. Unlike the gross split, both
    // sides are worked out; a side whose net is 0 keeps its typed VAT.
    const auto vat_of = [&u](long net) { return net / u.net * (u.gross - u.net); };
    if (item.net_recd > 0) put(&r, kVatRecd, amount_text(vat_of(item.net_recd)));
    if (item.net_paid > 0) put(&r, kVatPaid, amount_text(vat_of(item.net_paid)));
  }
  return r;
}

TypedSheet random_sheet(std::mt19937& rng, const std::string& ref) {
  auto number = [&rng](int most) { return std::uniform_int_distribution<int>(0, most)(rng); };
  // The fields the sheet shares with the forms come from a random item.
  const TypedItem item = random_item(rng, EntryForm::kNet, ref);
  TypedSheet sheet{.ref = ref, .book = item.book, .date = item.date, .period = item.period};
  auto random_line = [&](bool with_details) {
    const TypedItem line = random_item(rng, EntryForm::kNet, ref);
    return SheetLine{with_details ? line.details : "", line.net_recd, line.net_paid, line.nominal, line.vat_code};
  };
  // A line is left blank one time in three. A line that is filled can still draw 0 for both
  // amounts, and then it is typed but gives no record.
  for (int n = 0; n < 9; ++n) sheet.lines.push_back(number(2) == 0 ? SheetLine{} : random_line(true));
  sheet.vat_line = number(1) == 0 ? SheetLine{} : random_line(false);
  return sheet;
}

std::string sheet_keys(const TypedSheet& sheet) {
  // The date goes through field_keys in an otherwise empty item, so sheets and forms share one
  // conversion to DDMMYY.
  std::string keys = sheet.ref + whole_keys(sheet.book, 2) + field_keys(F::kDate, TypedItem{.date = sheet.date}) +
                     whole_keys(sheet.period, 2);
  auto line_keys = [](const SheetLine& line) {
    // Here the VAT code comes last, after the amounts and the nominal. Blank lines send keys too,
    // 0 for each number, because the cursor has to pass through every field.
    return amount_keys(line.received) + amount_keys(line.paid) + whole_keys(line.nominal, 3) +
           whole_keys(line.vat_code, 1);
  };
  for (const SheetLine& line : sheet.lines)
    keys += field_keys(F::kDetails, TypedItem{.details = line.details}) + line_keys(line);
  return keys + line_keys(sheet.vat_line);
}

std::vector<std::string> sheet_records(const TypedSheet& sheet) {
  std::vector<std::string> records;
  // The amounts are passed apart from the line because their columns differ: an ordinary line
  // fills the net columns with VAT 0, the VAT line fills the VAT columns with net 0.
  auto record_of = [&sheet](const SheetLine& line, const std::string& details, long net_recd, long vat_recd,
                            long net_paid, long vat_paid) {
    std::string r = blank_record();
    put(&r, kRef, sheet.ref);
    put(&r, kBook, whole_text(sheet.book, 2));
    put(&r, kDate, sheet.date);
    put(&r, kPeriod, whole_text(sheet.period, 2));
    put(&r, kDetails, details + std::string(15 - details.size(), ' '));
    put(&r, kVatCode, whole_text(line.vat_code, 1));
    put(&r, kNetRecd, amount_text(net_recd));
    put(&r, kVatRecd, amount_text(vat_recd));
    put(&r, kNetPaid, amount_text(net_paid));
    put(&r, kVatPaid, amount_text(vat_paid));
    put(&r, kNominal, whole_text(line.nominal, 3));
    // The sheet has no such field to type, yet the record holds " 0" here and not blanks.
    put(&r, kBankRec, whole_text(0, 2));
    return r;
  };
  for (const SheetLine& line : sheet.lines)
    if (line.received + line.paid > 0) records.push_back(record_of(line, line.details, line.received, 0, line.paid, 0));
  const SheetLine& vat = sheet.vat_line;
  // A line counts by its amounts alone, so one with details but no money is left out. If no line
  // is filled the result is empty, and the sheet adds nothing to the table.
  if (vat.received + vat.paid > 0) records.push_back(record_of(vat, "VAT Recd/Paid", 0, vat.received, 0, vat.paid));
  return records;
}

}  // namespace e2e
