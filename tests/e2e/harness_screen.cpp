// The emulator side of the harness: setting libvterm up, its callbacks, and reading the screen
// back as text, attribute bytes and a dump.
#include <vterm.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "tests/e2e/harness.h"

namespace e2e {

namespace {

// Connects libvterm to a Terminal and turns its cells back into text, colours and a readable dump.
// The constructor registers callbacks that fill answers_, scrollback_ and the cursor and
// alternate-screen flags while the emulator handles the program's output. Cells are not cached:
// each read asks the emulator, after in_screen() has checked the position against the current
// size. Text is built up from cell_text() through text() and row_text() to find() and dump(),
// while attr() converts what pen() returns.
void append_utf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+2500, a horizontal line, gives E2 94 80.
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The text of one cell: its character and any combining marks; " " when empty.
std::string cell_string(const VTermScreenCell& cell) {
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    if (cell.chars[i] > 0x10FFFF) break;  // the right half of a wide character
    append_utf8(cell.chars[i], &text);
  }
  // The right half of a wide character also ends up here as a blank, so every cell adds at least
  // one character and the cells after it keep their columns.
  return text.empty() ? " " : text;
}

// The default flag is tested first because libvterm sets it beside the indexed or RGB type, which
// would otherwise win. RGB components are dropped; only the kind is kept.
TermColour term_colour(const VTermColor& colour) {
  if (colour.type & VTERM_COLOR_DEFAULT_MASK) return {TermColour::Kind::kDefault, 0};
  if (VTERM_COLOR_IS_INDEXED(&colour)) return {TermColour::Kind::kIndexed, colour.indexed.idx};
  return {TermColour::Kind::kRgb, 0};
}

// Letters for the attribute map of a dump: 0x07 is '.', others in order of first appearance.
constexpr char kAttrSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

// Nested in Terminal so that these functions may touch its private members. The user pointer is
// the Terminal given at registration, and returning 1 tells libvterm the event was handled.
struct Terminal::Callbacks {
  static void output(const char* bytes, size_t length, void* user) {
    static_cast<Terminal*>(user)->answers_.append(bytes, length);
  }
  static int damage(VTermRect, void*) { return 1; }
  static int movecursor(VTermPos, VTermPos, int, void*) { return 1; }
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    Terminal* self = static_cast<Terminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) self->alt_screen_ = value->boolean != 0;
    return 1;
  }
  static int bell(void*) { return 1; }
  static int pushline(int cols, const VTermScreenCell* cells, void* user) {
    std::string line;
    for (int col = 0; col < cols; ++col) line += cell_string(cells[col]);
    static_cast<Terminal*>(user)->scrollback_.push_back(line);
    return 1;
  }
};

// libvterm keeps the pointer to the callback table, not a copy, so the table is static. It also
// keeps `this`, so a Terminal must stay at one address while its emulator lives.
Terminal::Terminal() {
  static const VTermScreenCallbacks kScreenCallbacks = {
      .damage = Callbacks::damage,
      .moverect = nullptr,
      .movecursor = Callbacks::movecursor,
      .settermprop = Callbacks::settermprop,
      .bell = Callbacks::bell,
      .resize = nullptr,
      .sb_pushline = Callbacks::pushline,
      .sb_popline = nullptr,
  };
  vt_ = vterm_new(kRows, kCols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, Callbacks::output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  // curses switches to the alternate screen and back; what the program prints after it has
  // ended lands on the normal screen, as in a real terminal.
  vterm_screen_enable_altscreen(screen_, 1);
  // Reset comes after the callbacks are in place, so the properties it sets reach settermprop(),
  // and before any output is fed in.
  vterm_screen_reset(screen_, 1);
}

bool Terminal::in_screen(int row, int col) const {
  // Uses the current size, not kRows and kCols: after a resize to 10 by 30, column 30 is outside
  // although row_text() still asks for it.
  return row >= 0 && row < rows_ && col >= 0 && col < cols_;
}

std::string Terminal::cell_text(int row, int col) const {
  VTermScreenCell cell{};
  if (!in_screen(row, col) || !vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell)) return " ";
  return cell_string(cell);
}

char32_t Terminal::code_point(int row, int col) const {
  VTermScreenCell cell{};
  if (!in_screen(row, col) || !vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell)) return U' ';
  // Only the base character is returned; combining marks show up in cell_text() alone.
  if (cell.chars[0] == 0 || cell.chars[0] > 0x10FFFF) return U' ';
  return cell.chars[0];
}

CellPen Terminal::pen(int row, int col) const {
  VTermScreenCell cell{};
  if (!in_screen(row, col) || !vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell)) {
    // An RGB pair stands for no cell at all; through cga_attr() it makes attr() give
    // kUnmappedAttr.
    return CellPen{{TermColour::Kind::kRgb, 0}, {TermColour::Kind::kRgb, 0}};
  }
  return CellPen{term_colour(cell.fg), term_colour(cell.bg), cell.attrs.bold != 0,
                 cell.attrs.blink != 0, cell.attrs.reverse != 0};
}

int Terminal::attr(int row, int col) const { return cga_attr(pen(row, col)); }

// The length counts cells, not bytes, and a range past the right edge gives blanks instead of
// going on in the next row.
std::string Terminal::text(int row, int col, int length) const {
  std::string result;
  for (int i = 0; i < length; ++i) result += cell_text(row, col + i);
  return result;
}

std::string Terminal::row_text(int row) const { return text(row, 0, kCols); }

// Rows are searched one at a time, so a needle split over two rows is not found. On failure *row
// and *col are left as they were.
bool Terminal::find(std::string_view needle, int* row, int* col) const {
  if (needle.empty()) return false;
  for (int r = 0; r < kRows; ++r) {
    std::string line = row_text(r);
    std::size_t at = line.find(needle);
    if (at == std::string::npos) continue;
    int cells = 0;
    // The match is a byte offset, so every byte that is not a UTF-8 continuation byte (10xxxxxx)
    // is counted. With "é│Menu", "Menu" is at byte 5 but column 2.
    for (std::size_t i = 0; i < at; ++i) cells += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    if (row) *row = r;
    if (col) *col = cells;
    return true;
  }
  return false;
}

Cursor Terminal::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return Cursor{position.row, position.col, cursor_visible_};
}

std::string Terminal::dump() const {
  std::ostringstream out;
  Cursor at = cursor();
  // The status starts out as running, so pid_ is what tells a program never started.
  out << "screen of " << (program_.empty() ? "(no program)" : program_) << ", "
      << (pid_ > 0 ? status_.describe() : "not started") << (alt_screen_ ? ", curses screen" : "")
      << "; cursor at row " << at.row << ", column " << at.col
      << (at.visible ? " (shown)" : " (hidden)") << "\n";
  // Four blanks, the width of the "%2d |" label, put the rulers over the cells.
  std::string ruler_tens = "    ", ruler_units = "    ";
  for (int col = 0; col < kCols; ++col) {
    ruler_tens += col % 10 == 0 ? static_cast<char>('0' + col / 10) : ' ';
    ruler_units += static_cast<char>('0' + col % 10);
  }
  out << ruler_tens << "\n" << ruler_units << "\n";
  for (int row = 0; row < kRows; ++row) {
    char label[8];
    std::snprintf(label, sizeof label, "%2d |", row);
    out << label << row_text(row) << "|\n";
  }
  std::map<int, char> symbols;
  std::string legend;
  out << "attributes ('.' = 07):\n" << ruler_tens << "\n" << ruler_units << "\n";
  for (int row = 0; row < kRows; ++row) {
    char label[8];
    std::snprintf(label, sizeof label, "%2d |", row);
    out << label;
    for (int col = 0; col < kCols; ++col) {
      int value = attr(row, col);
      if (value == 0x07) {
        out << '.';
        continue;
      }
      auto [entry, added] = symbols.emplace(value, '?');
      // sizeof counts the closing null, so it is 63 for 62 symbols: the first value gets 'A', the
      // 62nd gets '9', and later ones stay '?' with no legend entry.
      if (added && symbols.size() < sizeof kAttrSymbols) {
        entry->second = kAttrSymbols[symbols.size() - 1];
        char item[24];
        if (value == kUnmappedAttr) {
          std::snprintf(item, sizeof item, " %c=unmapped", entry->second);
        } else {
          std::snprintf(item, sizeof item, " %c=%02X", entry->second, value);
        }
        legend += item;
      }
      out << entry->second;
    }
    out << "|\n";
  }
  if (!legend.empty()) out << "legend:" << legend << "\n";
  return out.str();
}

}  // namespace e2e
