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

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dbase/dbase.h"
#include "reports/amounts.h"

namespace reports {

// The hundredths of a number's `width` bytes when they hold it in the form the program writes
// with two decimals (dbase::format_number): blanks, an optional "-", at least one digit, the
// point and two digits, to the last byte. False for any other bytes. Every amount of a ledger
// the program wrote has this form, so that the reports read it without a branch that depends
// on the digits.
inline bool written_hundredths(const char* p, int width, Hundredths& units);

namespace detail {

// written_hundredths of eight bytes (the ledger's amounts: "99999.99"), all eight looked at
// at once in a 64-bit word: byte i of the word is p[i].
inline bool written_hundredths8(const char* p, Hundredths& units) {
  std::uint64_t x;
  std::memcpy(&x, p, sizeof x);
  constexpr std::uint64_t kHigh = 0x8080808080808080, kLow7 = 0x7F7F7F7F7F7F7F7F;
  const auto each = [](unsigned char c) { return 0x0101010101010101 * c; };
  // Bit 7 of each byte that is zero.
  const auto zero = [&](std::uint64_t v) { return ~(((v & kLow7) + kLow7) | v) & kHigh; };
  const std::uint64_t values = x ^ each('0');  // a digit's byte becomes its value, 0 to 9
  const std::uint64_t not_digit = (((values & kLow7) + each(0x76)) | values) & kHigh;
  const std::uint64_t blank = zero(x ^ each(' ')), minus = zero(x ^ each('-'));
  constexpr std::uint64_t kWhole = 0x0000008080808080;  // bytes 0 to 4, before the point
  const std::uint64_t digits = (((~not_digit & kWhole) >> 7) * 0xFF);  // 0xFF on each digit of 0 to 4
  const std::uint64_t lowest = digits & (0 - digits);
  const std::uint64_t sign = minus & kWhole;
  const bool form = ((x >> 40) & 0xFF) == '.' && (not_digit & 0x8080000000000000) == 0 &&
                    (not_digit & ~blank & ~minus & kWhole) == 0 &&  // digits, blanks and "-" only
                    digits + lowest == std::uint64_t{1} << 40 &&      // the digits run up to the point
                    (sign == 0 || sign == lowest >> 1);              // and a "-" just before them
  if (!form) return false;
  // 0, the five places before the point (a blank or "-" as 0), the two after it: eight digits,
  // the first the most significant, added up in three multiplications.
  std::uint64_t v = ((values & digits) << 8) | (values & 0xFFFF000000000000);
  v = ((v & 0x0F0F0F0F0F0F0F0F) * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FF) * 6553601) >> 16;
  v = ((v & 0x0000FFFF0000FFFF) * 42949672960001) >> 32;
  units = sign ? -static_cast<Hundredths>(v) : static_cast<Hundredths>(v);
  return true;
}

}  // namespace detail

inline bool written_hundredths(const char* p, int width, Hundredths& units) {
  if constexpr (std::endian::native == std::endian::little) {
    if (width == 8) return detail::written_hundredths8(p, units);
  }
  if (width < 4 || width > 17) return false;  // 14 digits at most before the point
  const int point = width - 3;
  const auto digit_at = [p](int i) { return static_cast<unsigned>(static_cast<unsigned char>(p[i]) - '0'); };
  unsigned bad = static_cast<unsigned>(p[point] != '.') | static_cast<unsigned>(digit_at(point + 1) > 9) |
                 static_cast<unsigned>(digit_at(point + 2) > 9);
  unsigned negative = 0, seen_digit = 0;
  Hundredths whole = 0;
  for (int i = 0; i < point; ++i) {
    const unsigned d = digit_at(i);
    const unsigned is_digit = d < 10, is_blank = p[i] == ' ', is_minus = p[i] == '-';
    // Blanks, then at most one "-", then digits only.
    bad |= (is_digit | is_blank | is_minus) ^ 1;
    bad |= (is_blank | is_minus) & (seen_digit | negative);
    negative |= is_minus;
    seen_digit |= is_digit;
    whole = whole * (is_digit ? 10 : 1) + (is_digit ? d : 0);
  }
  if (bad | (seen_digit ^ 1)) return false;
  const Hundredths u = whole * 100 + digit_at(point + 1) * 10 + digit_at(point + 2);
  units = negative ? -u : u;
  return true;
}

// The hundredths of a number's text when it has one of the common forms: leading blanks (or
// NUL bytes), an optional sign followed by blanks, up to 16 digits with at most two of them
// after a point, then anything that is not a digit. False for every other text, whose
// number the engine's parse_number must read.
bool common_hundredths(std::string_view text, Hundredths& units);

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
  Hundredths hundredths(const FieldPlace& f) const {
    Hundredths units;
    if (table_ && f.type != 'D' && written_hundredths(bytes(f), f.width, units)) return units;
    return other_hundredths(f);
  }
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
  // hundredths() of any form but the one the program writes.
  Hundredths other_hundredths(const FieldPlace& f) const;

  const dbase::Table* table_ = nullptr;
};

}  // namespace reports
