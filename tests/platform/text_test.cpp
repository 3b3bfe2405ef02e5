// Number text, code page 437 and the clock's texts.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/number_text.h"

namespace platform {
namespace {

TEST(FormatFixed, RightAlignedRoundedHalfToEvenOrAsterisks) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  };
  const Case cases[] = {
      {0, 6, 0, "     0"},
      {999999, 6, 0, "999999"},
      {1000000, 6, 0, "******"},     // a million bytes free: six asterisks
      {123456789, 6, 0, "******"},
      {-99999, 6, 0, "-99999"},
      {-999999, 6, 0, "******"},     // the sign needs a column too
      {12.5, 8, 2, "   12.50"},
      {0.125, 6, 2, "  0.12"},       // exact half: to the even digit
      {0.375, 6, 2, "  0.38"},
      {2.675, 6, 2, "  2.68"},       // 2.675 as typed is a half, although binary is below
      {1.005, 6, 2, "  1.00"},
      {2.5, 3, 0, "  2"},
      {3.5, 3, 0, "  4"},
      {-2.5, 3, 0, " -2"},
      {0.126, 6, 2, "  0.13"},
      {-0.001, 6, 2, "  0.00"},      // never "-0.00"
      {1234.5, 9, 1, "   1234.5"},
      {12345678, 8, 0, "12345678"},
      {12345678, 7, 0, "*******"},
      {99.999, 5, 2, "*****"},       // rounds up to 100.00, one too wide
      {7, 0, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(format_fixed(c.value, c.width, c.decimals), c.text)
        << c.value << " w" << c.width << " d" << c.decimals;
}

TEST(Cp437, BoxCharactersAndOthersMapToUnicode) {
  struct Case {
    unsigned char byte;
    char32_t ch;
  };
  const Case cases[] = {
      {0xCD, U'\u2550'}, {0xBA, U'\u2551'}, {0xC9, U'\u2554'}, {0xBB, U'\u2557'},
      {0xC8, U'\u255A'}, {0xBC, U'\u255D'}, {0xD5, U'\u2552'}, {0xB8, U'\u2555'},
      {0xD4, U'\u2558'}, {0xBE, U'\u255B'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'},
      {0xDA, U'\u250C'}, {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xD9, U'\u2518'},
      {0xC5, U'\u253C'}, {0xCE, U'\u256C'}, {0xB0, U'\u2591'}, {0xDB, U'\u2588'},
      {'A', U'A'},       {' ', U' '},       {0x9C, U'\u00A3'}, {0x82, U'\u00E9'},
      {0xE1, U'\u00DF'}, {0xF8, U'\u00B0'}, {0x01, U'\u263A'}, {0x7F, U'\u2302'},
      {0x00, U' '},      {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_to_unicode(c.byte), c.ch) << int(c.byte);
}

TEST(Cp437, EveryByteComesBackFromItsCharacter) {
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<unsigned char>(b))),
              b < 0x20 ? -1 : b)
        << b;  // control bytes are keys, not characters, on the way in
  EXPECT_EQ(unicode_to_cp437(U'\u20AC'), -1);  // the euro sign is not in the code page
  EXPECT_EQ(unicode_to_cp437(0), -1);
}

TEST(Cp437, LineDrawingStandInsWithoutUnicode) {
  struct Case {
    unsigned char byte;
    char letter;
  };
  const Case cases[] = {
      {0xCD, 'q'}, {0xC4, 'q'}, {0xBA, 'x'}, {0xB3, 'x'}, {0xC9, 'l'}, {0xDA, 'l'},
      {0xD5, 'l'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xBC, 'j'},
      {0xBE, 'j'}, {0xD9, 'j'}, {0xC3, 't'}, {0xB4, 'u'}, {0xC2, 'w'}, {0xC1, 'v'},
      {0xC5, 'n'}, {0xB1, 'a'}, {0xDB, '0'}, {'A', 0},    {0x9C, 0},   {0xDC, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_acs_letter(c.byte), c.letter) << int(c.byte);
  // Every byte from 0xB3 to 0xDA is a line or corner and has a stand-in.
  for (int b = 0xB3; b <= 0xDA; ++b)
    EXPECT_NE(cp437_acs_letter(static_cast<unsigned char>(b)), 0) << b;
}

TEST(ClockText, DateTimeAndThePictureDdMmYy) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 1;  // February
  t.tm_mday = 1;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  EXPECT_EQ(date_text_of(t), "20260201");
  EXPECT_EQ(time_text_of(t), "09:05:03");
  EXPECT_EQ(date_ddmmyy(date_text_of(t)), "01/02/26");
  t.tm_year = 1999 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 59;
  EXPECT_EQ(date_ddmmyy(date_text_of(t)), "31/12/99");
  EXPECT_EQ(time_text_of(t), "23:59:59");
  EXPECT_EQ(date_ddmmyy("        "), "  /  /  ");
  EXPECT_EQ(date_ddmmyy(""), "  /  /  ");
  EXPECT_EQ(date_ddmmyy("2026O201"), "  /  /  ");
}

TEST(ClockText, ReadsTheSystemClock) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  const std::string date = clock_date_text();
  ASSERT_EQ(date.size(), 8u);
  // The date can have turned over between the two readings only at midnight.
  if (!(t.tm_hour == 23 && t.tm_min == 59)) {
    EXPECT_EQ(date, date_text_of(t));
  }
  const std::string time = clock_time_text();
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
}

}  // namespace
}  // namespace platform
