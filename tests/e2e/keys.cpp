/*
 * Turns a key name into a KeyStroke, and a KeyStroke into the bytes to send. parse_key strips the
 * modifiers, then tries the emulator's keys, the fixed-byte keys, a single character and last a
 * function key; the first kind that fits decides, even if it then refuses the modifiers. Fixed
 * keys have their modifiers worked into the literal at once. Emulator keys keep code and modifiers
 * until key_bytes encodes them, so the terminal's mode at that moment counts. *out is written only
 * just before a successful return, so a refused name leaves it as it was.
 */
#include "tests/e2e/keys.h"

#include <vterm.h>

#include <cctype>
#include <cstddef>

namespace e2e {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts are needed because tolower is undefined for negative values, which the bytes of
    // "é" are where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// True when `text` is exactly one UTF-8 encoded character.
bool one_character(std::string_view text) {
  if (text.empty()) return false;
  unsigned char lead = static_cast<unsigned char>(text[0]);
  // The lead byte gives the length: 0xC3 of "é" shifted right by 5 is 6, so two bytes; 0xE2 of "═"
  // shifted by 4 is 0xE, so three.
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
  return text.size() == length;
}

// Strips leading "Shift+", "Ctrl+", "Alt+" from *name into VTermModifier bits. A lone "+"
// after a prefix ("Ctrl++") stays as the key.
int take_modifiers(std::string_view* name) {
  struct Prefix {
    std::string_view text;
    int bit;
  };
  static constexpr Prefix kPrefixes[] = {
      {"Shift+", VTERM_MOD_SHIFT}, {"Ctrl+", VTERM_MOD_CTRL}, {"Alt+", VTERM_MOD_ALT}};
  int mods = 0;
  bool found = true;
  // Repeats until a pass strips nothing, so the prefixes may come in any order. "Alt+Ctrl+a" loses
  // Alt+ in the first pass, because Ctrl+ was tried before it, and Ctrl+ in the second.
  while (found) {
    found = false;
    for (const Prefix& prefix : kPrefixes) {
      // Strictly longer, so that something is left to be the key: "Ctrl+" alone is not stripped
      // and ends up as an unknown name.
      if (name->size() > prefix.text.size() &&
          same_name(name->substr(0, prefix.text.size()), prefix.text)) {
        mods |= prefix.bit;
        name->remove_prefix(prefix.text.size());
        found = true;
      }
    }
  }
  return mods;
}

struct NamedKey {
  std::string_view name;
  int vterm_key;
};

// Keys whose bytes the emulator chooses (cursor-key mode, modifier parameters).
constexpr NamedKey kEmulatorKeys[] = {
    {"Up", VTERM_KEY_UP},         {"Down", VTERM_KEY_DOWN},         {"Left", VTERM_KEY_LEFT},
    {"Right", VTERM_KEY_RIGHT},   {"Home", VTERM_KEY_HOME},         {"End", VTERM_KEY_END},
    {"PgUp", VTERM_KEY_PAGEUP},   {"PageUp", VTERM_KEY_PAGEUP},     {"PgDn", VTERM_KEY_PAGEDOWN},
    {"PageDown", VTERM_KEY_PAGEDOWN}, {"Ins", VTERM_KEY_INS},       {"Insert", VTERM_KEY_INS},
    {"Del", VTERM_KEY_DEL},       {"Delete", VTERM_KEY_DEL},
};

// An empty ctrl_bytes means refusal. Ctrl+Space sends a NUL byte, so its view is given the length
// 1 explicitly; built from the bare literal it would be empty and the key refused.
struct PlainKey {
  std::string_view name;
  std::string_view bytes;        // unmodified
  std::string_view ctrl_bytes;   // with Ctrl; empty: no such key
};

// Keys that are fixed bytes; Alt puts ESC in front, Shift is meaningful only for Tab.
constexpr PlainKey kPlainKeys[] = {
    {"Enter", "\r", ""},       {"Return", "\r", ""},      {"Esc", "\x1b", ""},
    {"Escape", "\x1b", ""},    {"Tab", "\t", ""},         {"Backspace", "\x7f", "\x08"},
    {"Space", " ", std::string_view("\0", 1)},
};

int parse_character(std::string_view base, int mods, KeyStroke* out) {
  std::string bytes(base);
  if (mods & VTERM_MOD_CTRL) {
    unsigned char c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(base[0])));
    // Only '@' to '_' (0x40 to 0x5F) have a control character. 'a' is raised to 'A', 0x41, and
    // masked to 0x01; '1' is 0x31 and refused, as is a character of several bytes.
    if (base.size() != 1 || c < '@' || c > '_') return kErrUnknownKey;
    bytes = std::string(1, static_cast<char>(c & 0x1f));
  }
  // Shift changes only a plain ASCII letter. With Ctrl it has no effect, since the control
  // character is the same for both cases.
  if ((mods & VTERM_MOD_SHIFT) && base.size() == 1 && std::isalpha(static_cast<unsigned char>(base[0])) &&
      !(mods & VTERM_MOD_CTRL)) {
    bytes = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(base[0]))));
  }
  // Comes last so that ESC stands before the finished byte: Alt+Ctrl+a gives 1B 01.
  if (mods & VTERM_MOD_ALT) bytes.insert(0, "\x1b");
  *out = KeyStroke{bytes, 0, 0};
  return 0;
}

int parse_function_key(std::string_view base, int mods, KeyStroke* out) {
  // At most two digits get past this, so the number below cannot exceed 99.
  if (base.size() < 2 || base.size() > 3 || std::tolower(static_cast<unsigned char>(base[0])) != 'f') {
    return kErrUnknownKey;
  }
  int number = 0;
  for (char c : base.substr(1)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return kErrUnknownKey;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > 12) return kErrUnknownKey;
  *out = KeyStroke{"", VTERM_KEY_FUNCTION(number), mods};
  return 0;
}

}  // namespace

int parse_key(std::string_view name, KeyStroke* out) {
  int mods = take_modifiers(&name);
  for (const NamedKey& key : kEmulatorKeys) {
    if (same_name(name, key.name)) {
      *out = KeyStroke{"", key.vterm_key, mods};
      return 0;
    }
  }
  for (const PlainKey& key : kPlainKeys) {
    if (!same_name(name, key.name)) continue;
    // Must precede the general Shift refusal below. It asks for Shift alone, so Alt+Shift+Tab is
    // refused.
    if (same_name(name, "Tab") && mods == VTERM_MOD_SHIFT) {
      *out = KeyStroke{"\x1b[Z", 0, 0};
      return 0;
    }
    std::string bytes(key.bytes);
    if (mods & VTERM_MOD_CTRL) {
      if (key.ctrl_bytes.empty()) return kErrUnknownKey;
      bytes = std::string(key.ctrl_bytes);
    }
    if (mods & VTERM_MOD_SHIFT) return kErrUnknownKey;
    if (mods & VTERM_MOD_ALT) bytes.insert(0, "\x1b");
    *out = KeyStroke{bytes, 0, 0};
    return 0;
  }
  // A lone "F" is one character and stops here; "F5" is two and goes on to the function keys.
  if (one_character(name)) return parse_character(name, mods, out);
  return parse_function_key(name, mods, out);
}

std::string key_bytes(const KeyStroke& stroke, VTerm* emulator, std::string* emulator_output) {
  if (!stroke.literal.empty()) return stroke.literal;
  // The buffer may already hold output not yet sent, such as an answer to a query. With 6 bytes
  // waiting, Up appends 3; those are returned and the buffer is cut back to 6.
  std::size_t before = emulator_output->size();
  vterm_keyboard_key(emulator, static_cast<VTermKey>(stroke.vterm_key),
                     static_cast<VTermModifier>(stroke.modifiers));
  std::string bytes = emulator_output->substr(before);
  emulator_output->resize(before);
  return bytes;
}

}  // namespace e2e
