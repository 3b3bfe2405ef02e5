// The keys of a key storm: every key a PC keyboard gives the program, as key names of keys.h,
// drawn at random with weights that keep a storm moving through the screens (plenty of
// letters, digits and Enter, which fill forms and choose menu entries).
#pragma once

#include <random>
#include <string>
#include <vector>

namespace e2e {

// Every name a storm draws from: the printable characters, a few beyond ASCII, Enter, Esc,
// Tab, Backspace and the cursor, editing and function keys, alone and with Shift, Ctrl and
// Alt, Ctrl with every letter and the other control characters, Alt with letters and digits.
const std::vector<std::string>& storm_key_names();

// One key at random: a letter or digit half the time, Enter one time in ten, otherwise any
// name of storm_key_names().
std::string random_storm_key(std::mt19937& rng);

}  // namespace e2e
