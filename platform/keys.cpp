// Reading keys from curses (see keys.h); the decoding itself is in key_decode.cpp.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/curses_internal.h"
#include "platform/keys.h"
#include "platform/leave.h"
#include "platform/screen.h"
#include "platform/signal_flags.h"
#include "platform/terminal.h"

namespace platform {
namespace {

using detail::curses_state;

std::deque<int> g_pushed;

// Curses codes of sequences registered by keys_setup (some are terminfo's extended keys,
// some our own), with their DOS keys.
std::map<int, int> g_extra_codes;
// Codes of our own start well above curses' codes for terminfo's extended keys, which it
// numbers upwards from KEY_MAX + 1; curses keeps key codes in 16 bits.
constexpr int kFirstPrivateCode = 0x2000;

// Every escape sequence of a modified cursor, editing or function key in the forms xterm
// sends, so that curses decodes them as one key (and Esc alone can still be told apart).
std::vector<std::string> sequences_to_register() {
  std::vector<std::string> out;
  const std::string finals = "ABCDHFPQRS";
  for (int mod = 2; mod <= 8; ++mod)
    for (char f : finals) out.push_back("\033[1;" + std::to_string(mod) + f);
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24}) {
    out.push_back("\033[" + std::to_string(n) + "~");
    for (int mod = 2; mod <= 8; ++mod)
      out.push_back("\033[" + std::to_string(n) + ";" + std::to_string(mod) + "~");
  }
  for (char f : finals) {
    out.push_back(std::string("\033[") + f);
    out.push_back(std::string("\033O") + f);
  }
  out.push_back("\033[Z");
  return out;
}

int g_next_private = kFirstPrivateCode;

void register_sequence(const std::string& seq) {
  const int dos = key_from_escape_sequence(std::string_view(seq).substr(1));
  if (dos == 0) return;
  const int existing = key_defined(seq.c_str());
  if (existing > 0) {
    // Known to curses already: standard codes decode through key_from_curses; extended
    // (terminfo user-defined) codes need their meaning recorded here.
    if (key_from_curses(existing) == 0) g_extra_codes[existing] = dos;
    return;
  }
  if (existing < 0) return;  // a prefix of another definition: leave curses' table alone
  const int code = g_next_private++;
  if (define_key(seq.c_str(), code) == OK) g_extra_codes[code] = dos;
}

// Esc has arrived as a key of its own: what the terminal sent right after it, if anything,
// decides between Esc, Alt+letter and a sequence curses did not know.
int after_escape() {
  WINDOW* in = curses_state().input;
  std::string seq;
  int key = kKeyEsc;
  wtimeout(in, 0);
  for (;;) {
    wint_t ch = 0;
    const int r = wget_wch(in, &ch);
    if (r == ERR) break;                      // nothing more: plain Esc (or a cut sequence)
    if (r == KEY_CODE_YES) {  // a key of its own: leave it for the next read
      ungetch(static_cast<int>(ch));
      break;
    }
    if (ch < 0x20 || ch > 0x7E) {
      unget_wch(static_cast<wchar_t>(ch));
      break;
    }
    seq.push_back(static_cast<char>(ch));
    if (seq.size() == 1 && seq[0] != '[' && seq[0] != 'O') {
      key = alt_key_of(seq[0]);
      if (key == 0) {
        unget_wch(static_cast<wchar_t>(ch));
        key = kKeyEsc;
      }
      break;
    }
    if (escape_sequence_complete(seq)) {
      key = key_from_escape_sequence(seq);
      break;
    }
    if (seq.size() > 16) break;
  }
  wtimeout(in, -1);
  if (seq == "O" || seq == "[") key = alt_key_of(seq[0]);  // Esc then O (Alt+O) or a lone [
  return key;
}

// What the terminal sends next, as wget_wch gives it, within timeout_ms (-1: for ever); ERR
// with errno EINTR after a signal, EAGAIN when nothing whole came in time, EIO when the input
// has ended for good. Keys curses holds already come at once. Otherwise the terminal and the
// signals' pipe are waited on together, so that a signal cannot slip in between a check and
// the wait. Curses never blocks here: each read may wait only the Esc delay for the rest of a
// key whose first bytes have come (a character of several bytes, a sequence), so a signal is
// seen within that delay, and a read with a time limit keeps to it.
int wait_input(wint_t* ch, int timeout_ms) {
  WINDOW* in = curses_state().input;
  const int rest_of_key = get_escdelay();
  const int first = timeout_ms < 0 ? rest_of_key : std::min(timeout_ms, rest_of_key);
  wtimeout(in, first);
  int r = wget_wch(in, ch);
  wtimeout(in, -1);
  if (r != ERR) return r;
  pollfd fds[2] = {{curses_state().in_fd, POLLIN, 0}, {detail::signal_wake_fd(), POLLIN, 0}};
  const int ready = poll(fds, 2, timeout_ms < 0 ? -1 : timeout_ms - first);
  if (ready < 0 || (fds[1].revents & POLLIN)) {
    detail::signal_wake_drain();
    errno = EINTR;
    return ERR;
  }
  if (ready > 0) {
    wtimeout(in, rest_of_key);
    r = wget_wch(in, ch);
    wtimeout(in, -1);
    if (r != ERR) return r;
  }
  // Nothing whole came. A terminal that has hung up (or a pipe without a writer) reads as
  // ready with nothing to read for ever.
  errno = ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) ? EIO : EAGAIN;
  return ERR;
}

// The DOS key of what wget_wch gave (r its result, ch its character or code); 0 for none.
int decode_input(int r, wint_t ch) {
  if (r == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) return 0;
    auto it = g_extra_codes.find(static_cast<int>(ch));
    return it != g_extra_codes.end() ? it->second : key_from_curses(static_cast<int>(ch));
  }
  if (ch == kKeyEsc) return after_escape();
  return key_from_char(static_cast<char32_t>(ch));
}

int pop_pushed() {
  const int key = g_pushed.front();
  g_pushed.pop_front();
  return key;
}

// The next key typed within timeout_ms (-1: however long it takes), or 0. A request to leave
// that comes meanwhile is acted on (kKeyEsc when the leave handler returns).
int next_key(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    screen_flush();  // also takes in a change of the terminal's size
    int left = -1;
    if (timeout_ms >= 0) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      left = ms.count() > 0 ? static_cast<int>(ms.count()) : 0;
    }
    wint_t ch = 0;
    const int r = wait_input(&ch, left);
    if (r == ERR && errno != EINTR && errno != EAGAIN) {
      // The input has ended for good: only a terminal that has gone away does that.
      detail::note_leave_request();
    }
    if (leave_requested()) {
      detail::leave_now();
      return kKeyEsc;
    }
    if (r != ERR) {
      const int key = decode_input(r, ch);
      if (key != 0 && !detail::screen_too_small()) return key;
    }
    if (timeout_ms >= 0 && Clock::now() >= until) return 0;
  }
}

}  // namespace

void key_push_back(int key) {
  if (key != 0) g_pushed.push_back(key);
}

int read_key() {
  if (leave_requested()) {
    detail::leave_now();  // returns when the program cannot leave from this wait
    return kKeyEsc;
  }
  if (!g_pushed.empty()) return pop_pushed();
  if (!curses_state().active) return kKeyEsc;
  if (curses_state().suspended) terminal_resume();
  return next_key(-1);
}

int read_key_within(int milliseconds) {
  if (leave_requested()) {
    detail::leave_now();
    return kKeyEsc;
  }
  if (!g_pushed.empty()) return pop_pushed();
  if (!curses_state().active) return 0;
  return next_key(milliseconds < 0 ? 0 : milliseconds);
}

void discard_typed_keys() {
  g_pushed.clear();
  if (curses_state().active) flushinp();
}

namespace detail {

bool take_pushed_key(int* key) {
  if (g_pushed.empty()) return false;
  *key = pop_pushed();
  return true;
}

void keys_setup() {
  g_extra_codes.clear();
  g_pushed.clear();
  g_next_private = kFirstPrivateCode;
  for (const std::string& seq : sequences_to_register()) register_sequence(seq);
}

}  // namespace detail
}  // namespace platform
