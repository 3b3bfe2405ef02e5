#include "reports/cashbook_record.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "dbase/numeric.h"
#include "ledger/ledger.h"

namespace reports {
namespace {

constexpr int kMostCommonDigits = 16;  // x 100 stays well inside 64 bits
constexpr int kMostWholeDigits = 15;   // parse_number reads 16 digits and more through strtod
constexpr std::size_t kMostText = 256;  // what dbase::field_text gives of a field at most

// The start of a number as dbase::parse_number reads it: blanks or NUL bytes, then a sign and
// the blanks after it. Returns where the digits begin.
const char* skip_to_digits(const char* p, const char* end, bool& negative) {
  while (p < end && (*p == ' ' || *p == '\0')) ++p;
  negative = false;
  if (p < end && (*p == '-' || *p == '+')) {
    negative = *p++ == '-';
    while (p < end && *p == ' ') ++p;
  }
  return p;
}

// The bytes before the first NUL of p[0, most): eight at a time.
std::size_t length_to_nul(const char* p, std::size_t most) {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
  std::size_t n = 0;
  for (; n + 8 <= most; n += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + n, sizeof x);
    // The lowest byte flagged is the first NUL (a flag above it may be a borrow's).
    const std::uint64_t nul = (x - kOnes) & ~x & kHigh;
    if (nul == 0) continue;
    if constexpr (std::endian::native == std::endian::little) return n + static_cast<std::size_t>(std::countr_zero(nul)) / 8;
    break;
  }
  while (n < most && p[n] != '\0') ++n;
  return n;
}

bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

FieldPlace place_in(const dbase::Table& table, dbase::FieldHandle handle) {
  const std::vector<dbase::FieldInfo>& fields = table.layout().fields;
  if (!handle.valid() || handle.table != ledger::CASHB1 || handle.field >= static_cast<int>(fields.size())) return {};
  const dbase::FieldInfo& f = fields[static_cast<std::size_t>(handle.field)];
  return {handle.field, f.offset, f.width, f.type};
}

}  // namespace

bool common_hundredths(std::string_view text, Hundredths& units) {
  const char* const end = text.data() + text.size();
  bool negative;
  const char* p = skip_to_digits(text.data(), end, negative);
  std::int64_t mantissa = 0;
  int digits = 0, decimals = 0;
  for (; p < end && is_digit(*p); ++p, ++digits) {
    if (digits == kMostCommonDigits) return false;
    mantissa = mantissa * 10 + (*p - '0');
  }
  if (p < end && *p == '.') {
    for (++p; p < end && is_digit(*p); ++p, ++digits, ++decimals) {
      if (digits == kMostCommonDigits || decimals == 2) return false;
      mantissa = mantissa * 10 + (*p - '0');
    }
  }
  if (decimals < 2) mantissa *= decimals == 0 ? 100 : 10;
  units = negative ? -mantissa : mantissa;
  return true;
}

bool CashbookRecord::resolve() {
  table_ = dbase::table_object(ledger::CASHB1);
  if (!table_) return false;
  using namespace ledger;
  FieldPlace* places[] = {&cashref2, &cb_no, &date, &period, &details, &vat_code,
                          &netrecd, &vatrecd, &netpaid, &vatpaid, &nl_no, &bank_rec};
  const dbase::FieldHandle handles[] = {CASHREF2, CB_NO, DATE, PERIOD, DETAILS, VAT_CODE,
                                        NETRECD, VATRECD, NETPAID, VATPAID, NL_NO, BANK_REC};
  for (std::size_t i = 0; i < std::size(places); ++i) *places[i] = place_in(*table_, handles[i]);
  return true;
}

FieldPlace CashbookRecord::place_of(dbase::FieldHandle handle) const {
  return table_ ? place_in(*table_, handle) : FieldPlace{};
}

std::string_view CashbookRecord::text(const FieldPlace& f) const {
  if (!table_ || f.width <= 0) return {};
  const char* p = bytes(f);
  const std::size_t most = static_cast<std::size_t>(f.width) < kMostText ? static_cast<std::size_t>(f.width) : kMostText;
  return std::string_view(p, length_to_nul(p, most));
}

double CashbookRecord::engine_number(const FieldPlace& f) const { return table_->field_number(f.field); }

long CashbookRecord::integer(const FieldPlace& f) const {
  if (!table_ || f.width <= 0) return 0;
  if (f.type != 'D') {
    const char* const end = bytes(f) + f.width;
    bool negative;
    const char* p = skip_to_digits(bytes(f), end, negative);
    long value = 0;
    int digits = 0;
    for (; p < end && is_digit(*p) && digits < kMostWholeDigits; ++p, ++digits) value = value * 10 + (*p - '0');
    // Up to 15 digits and no point: exact as a double, and whole.
    if (p == end || (*p != '.' && !is_digit(*p))) return negative ? -value : value;
  }
  return dbase::whole_number(engine_number(f));
}

Hundredths CashbookRecord::other_hundredths(const FieldPlace& f) const {
  if (!table_ || f.width <= 0) return 0;
  Hundredths units;
  if (f.type != 'D' && common_hundredths(std::string_view(bytes(f), static_cast<std::size_t>(f.width)), units))
    return units;
  const double value = engine_number(f);
  if (dbase::round_to_units(value, 2, units)) return units;
  return value < 0 ? kLeastHundredths : kMostHundredths;
}

}  // namespace reports
