/*
 * Builds one fixed table of key names and draws single keys from it by a weighted choice. The
 * table is made on the first call that needs it and kept for the whole run, so later draws only
 * index into it. The caller owns the generator, and each draw moves it on.
 */
#include "tests/e2e/storm_keys.h"

namespace e2e {
namespace {

std::vector<std::string> all_names() {
  std::vector<std::string> names;
  for (char c = ' '; c <= '~'; ++c) names.emplace_back(1, c);
  for (const char* other : {"£", "é", "ß", "€"}) names.emplace_back(other);
  for (const char* plain : {"Enter", "Esc", "Tab", "Shift+Tab", "Backspace", "Ctrl+Backspace",
                            "Ctrl+Space", "Alt+Enter", "Alt+Backspace", "Alt+Tab", "Alt+Esc"})
    names.emplace_back(plain);
  static const char* kCursor[] = {"Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del"};
  static const char* kModifiers[] = {"", "Shift+", "Ctrl+", "Alt+", "Ctrl+Shift+"};
  // Five prefixes, the empty one included, times 22 keys give 110 names.
  for (const char* mod : kModifiers) {
    for (const char* key : kCursor) names.push_back(std::string(mod) + key);
    for (int f = 1; f <= 12; ++f) names.push_back(std::string(mod) + "F" + std::to_string(f));
  }
  // Alt gets both cases as separate names (for 'C', Alt+c and Alt+C), Ctrl just the capital.
  for (char c = 'A'; c <= 'Z'; ++c) {
    names.push_back(std::string("Ctrl+") + c);
    names.push_back(std::string("Alt+") + static_cast<char>(c - 'A' + 'a'));
    names.push_back(std::string("Alt+") + c);
  }
  for (const char* ctrl : {"Ctrl+@", "Ctrl+[", "Ctrl+\\", "Ctrl+]", "Ctrl+^", "Ctrl+_"}) names.emplace_back(ctrl);
  for (char c = '0'; c <= '9'; ++c) names.push_back(std::string("Alt+") + c);
  return names;
}

}  // namespace

const std::vector<std::string>& storm_key_names() {
  static const std::vector<std::string> names = all_names();
  return names;
}

std::string random_storm_key(std::mt19937& rng) {
  // The digits stand here twice, so a digit comes up in 20 of 72 picks instead of 10 of 62.
  static const std::string kLettersAndDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz01234567890123456789";
  const int draw = std::uniform_int_distribution<int>(0, 99)(rng);
  if (draw < 50) {
    return std::string(1, kLettersAndDigits[std::uniform_int_distribution<std::size_t>(
                              0, kLettersAndDigits.size() - 1)(rng)]);
  }
  if (draw < 60) return "Enter";
  const std::vector<std::string>& names = storm_key_names();
  return names[std::uniform_int_distribution<std::size_t>(0, names.size() - 1)(rng)];
}

}  // namespace e2e
