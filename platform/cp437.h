// The PC's code page 437 as this program's character set.
//
// Every text the program handles is a byte string in code page 437: screen literals, record
// fields, border characters. These functions turn such bytes into what a terminal can show
// (Unicode in a UTF-8 locale, the VT100 line-drawing set elsewhere) and turn typed Unicode
// characters back into bytes. All are pure and need no terminal.
#pragma once

namespace platform {

// The Unicode character shown for a code page 437 byte. Control bytes 0x01..0x1F and 0x7F
// map to their PC glyphs (0x01 -> U+263A); 0x00 maps to a blank (U+0020), since a zero byte
// in a record buffer stands for an unset character.
char32_t cp437_to_unicode(unsigned char byte);

// The code page 437 byte for a Unicode character, or -1 when the code page has none.
// Printable ASCII maps to itself; control characters and the glyphs of control bytes
// (U+263A and the like) map to -1.
int unicode_to_cp437(char32_t ch);

// The VT100 alternate-character-set letter that stands in for a code page 437 line, corner,
// tee, cross or shade character when the terminal cannot show Unicode: 'q' for both "─" and
// "═", 'x' for "│" and "║", 'l' 'k' 'm' 'j' for the four corners, 't' 'u' 'w' 'v' for the
// tees, 'n' for crosses, 'a' for the light shades, '0' for the dark shade and the block;
// 0 for any other byte.
char cp437_acs_letter(unsigned char byte);

}  // namespace platform
