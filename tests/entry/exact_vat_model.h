// An exact model of the VAT arithmetic of the entry screens, written apart from the code it
// checks and using no floating-point arithmetic at all: every double and every extended value
// (64-bit mantissa) is held as a whole number times a power of two, and each step is rounded
// to its precision with whole numbers, a tie going to the even significand, as the
// floating-point unit rounds. The steps are those the screens take: the product in extended
// precision, the quotient in extended precision, that taken as a double, and the double
// rounded to the hundredth by its exact value (a tie, which only an exactly half-way double
// is, to the even hundredth).
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace entry::exact {

using Wide = unsigned __int128;

inline constexpr int kDoubleBits = 53;
inline constexpr int kExtendedBits = 64;

inline int bit_length(Wide m) {
  int n = 0;
  for (; m != 0; m >>= 1) ++n;
  return n;
}

// mantissa x 2^exponent, never negative.
struct Binary {
  Wide mantissa = 0;
  int exponent = 0;
};

// The exact value of a double of 0 or more (frexp only splits it, without a rounding).
inline Binary of_double(double d) {
  if (!(d >= 0)) throw std::invalid_argument("the model takes amounts of 0 or more");
  if (d == 0) return {};
  int e = 0;
  const double f = std::frexp(d, &e);
  return {static_cast<Wide>(static_cast<std::uint64_t>(std::ldexp(f, kDoubleBits))), e - kDoubleBits};
}

inline Binary whole(unsigned n) { return {n, 0}; }

// x to `bits` significant bits, to nearest, a tie to even. `beyond` says the true value lies
// a little above x (bits already cut off, none of them the half itself).
inline Binary rounded(Binary x, int bits, bool beyond = false) {
  const int length = bit_length(x.mantissa);
  if (length <= bits) {
    if (beyond) throw std::logic_error("too few bits kept to round");
    return x;
  }
  const int cut = length - bits;
  const Wide one = 1;
  Wide kept = x.mantissa >> cut;
  const Wide rest = x.mantissa & ((one << cut) - 1);
  const Wide half = one << (cut - 1);
  if (rest > half || (rest == half && (beyond || (kept & 1) != 0))) ++kept;
  int exponent = x.exponent + cut;
  if (bit_length(kept) > bits) {  // rounded up to the next power of two
    kept >>= 1;
    ++exponent;
  }
  return {kept, exponent};
}

inline Binary times(Binary a, Binary b) {
  if (bit_length(a.mantissa) + bit_length(b.mantissa) > 127) throw std::overflow_error("product");
  return {a.mantissa * b.mantissa, a.exponent + b.exponent};
}

inline Binary plus(Binary a, Binary b) {
  const int e = a.exponent < b.exponent ? a.exponent : b.exponent;
  const int sa = a.exponent - e, sb = b.exponent - e;
  if (bit_length(a.mantissa) + sa > 126 || bit_length(b.mantissa) + sb > 126) throw std::overflow_error("sum");
  return {(a.mantissa << sa) + (b.mantissa << sb), e};
}

// a / b rounded to `bits`: long division, one quotient bit at a time, until two bits more
// than are kept, with whatever remains as the sign of a value beyond.
inline Binary divided(Binary a, Binary b, int bits) {
  if (b.mantissa == 0 || bit_length(a.mantissa) > 64 || bit_length(b.mantissa) > 64)
    throw std::invalid_argument("divided");
  Wide quotient = a.mantissa / b.mantissa, remainder = a.mantissa % b.mantissa;
  int exponent = a.exponent - b.exponent;
  while (bit_length(quotient) < bits + 2) {
    remainder <<= 1;
    quotient <<= 1;
    if (remainder >= b.mantissa) {
      remainder -= b.mantissa;
      quotient |= 1;
    }
    --exponent;
  }
  return rounded({quotient, exponent}, bits, remainder != 0);
}

// 100 x value rounded to a whole number, a tie to the even one.
inline std::int64_t hundredths(Binary x) {
  const Wide scaled = x.mantissa * 100;
  if (x.exponent >= 0) return static_cast<std::int64_t>(scaled << x.exponent);
  const int cut = -x.exponent;
  if (cut >= 120) return 0;
  const Wide one = 1;
  Wide kept = scaled >> cut;
  const Wide rest = scaled & ((one << cut) - 1);
  const Wide half = one << (cut - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  return static_cast<std::int64_t>(kept);
}

// An extended-precision result taken as a double and stored to the hundredth.
inline std::int64_t stored(Binary extended) { return hundredths(rounded(extended, kDoubleBits)); }

// The VAT on a net amount: net x rate / 100, in hundredths.
inline std::int64_t vat_on_net(double net, double rate) {
  const Binary product = rounded(times(of_double(net), of_double(rate)), kExtendedBits);
  return stored(divided(product, whole(100), kExtendedBits));
}

// A gross amount split by the two roundings alone: gross x 100 / (rate + 100) and
// gross x rate / (rate + 100), each stored on its own, in hundredths.
struct Split {
  std::int64_t net, vat;
};
inline Split split_each_on_its_own(double gross, double rate) {
  const Binary g = of_double(gross), r = of_double(rate);
  const Binary divisor = rounded(plus(r, whole(100)), kExtendedBits);
  const Binary net = rounded(times(g, whole(100)), kExtendedBits);
  const Binary vat = rounded(times(g, r), kExtendedBits);
  return {stored(divided(net, divisor, kExtendedBits)), stored(divided(vat, divisor, kExtendedBits))};
}

}  // namespace entry::exact
