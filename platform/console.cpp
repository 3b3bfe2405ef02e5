#include "platform/console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/curses_internal.h"
#include "platform/keys.h"
#include "platform/leave.h"
#include "platform/signal_flags.h"
#include "platform/terminal.h"

namespace platform {
namespace {

using detail::curses_state;

// How long the rest of a key may take to come after its first byte: curses' Esc delay.
int sequence_wait_ms() { return curses_state().active ? get_escdelay() : 25; }

constexpr std::size_t kLongestSequence = 16;

bool g_open = false;

int out_fd() {
  const detail::CursesState& s = curses_state();
  return s.active && s.out ? fileno(s.out) : STDOUT_FILENO;
}

int in_fd() { return curses_state().active ? curses_state().in_fd : STDIN_FILENO; }

void append_utf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;  // the console is gone: nothing more can be shown
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// One byte of input; -1 when none came within timeout_ms (-1: wait for ever), -2 at the end
// of the input, -3 when a signal came (the signals' pipe is waited on beside the input).
int read_byte(int timeout_ms) {
  const int fd = in_fd();
  for (;;) {
    struct pollfd p[2] = {{fd, POLLIN, 0}, {detail::signal_wake_fd(), POLLIN, 0}};
    const int ready = poll(p, 2, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && (p[1].revents & POLLIN)) {
      detail::signal_wake_drain();
      return -3;
    }
    if (ready == 0) return -1;
    unsigned char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return -2;
    return c;
  }
}

// Acted on as read_key does (leave.h); leaving gives the terminal its shell's modes back.
int leave_from_console() {
  detail::leave_now();
  return kKeyEsc;  // the handler could not leave from here: the console goes on
}

// What follows an Esc that came as a key: the rest of a sequence, an Alt+key, or nothing.
int after_escape() {
  std::string seq;
  while (seq.size() < kLongestSequence) {
    const int c = read_byte(sequence_wait_ms());
    if (c < 0) break;
    seq.push_back(static_cast<char>(c));
    if (seq.size() == 1 && seq[0] != '[' && seq[0] != 'O') return alt_key_of(seq[0]) ? alt_key_of(seq[0]) : kKeyEsc;
    if (escape_sequence_complete(seq)) break;
  }
  if (seq.empty()) return kKeyEsc;
  const int key = key_from_escape_sequence(seq);
  return key != 0 ? key : kKeyEsc;
}

// A character typed in UTF-8 whose first byte is `lead`.
int utf8_character(int lead) {
  const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t c = static_cast<char32_t>(lead & (0x3F >> more));
  for (int i = 0; i < more; ++i) {
    const int next = read_byte(sequence_wait_ms());
    if (next < 0 || (next & 0xC0) != 0x80) return 0;
    c = c << 6 | static_cast<char32_t>(next & 0x3F);
  }
  return key_from_char(c);
}

// moves: CR, LF and FF go out as they are (the stream's own line ends and form feeds);
// otherwise they show as characters like every other control byte.
std::string shown_bytes(std::string_view bytes, bool utf8, bool moves) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) {
    const bool move = b == '\r' || b == '\n' || b == '\f';
    if ((move && moves) || (b >= 0x20 && b < 0x7F)) {
      out.push_back(static_cast<char>(b));
    } else if (utf8) {
      append_utf8(&out, cp437_to_unicode(b));
    } else {
      out.push_back('?');
    }
  }
  return out;
}

}  // namespace

std::string console_bytes(std::string_view bytes, bool utf8) { return shown_bytes(bytes, utf8, true); }

std::string console_text_bytes(std::string_view text, bool utf8) { return shown_bytes(text, utf8, false); }

void console_open() {
  if (g_open) return;
  if (curses_state().active) terminal_suspend();  // which keeps the terminal in raw mode
  g_open = true;
}

bool console_is_open() { return g_open; }

void console_write(std::string_view bytes) {
  const detail::CursesState& s = curses_state();
  const std::string out = console_bytes(bytes, s.active ? s.utf8 : false);
  write_all(out_fd(), out.data(), out.size());
}

void console_write_text(std::string_view text) {
  const detail::CursesState& s = curses_state();
  const std::string out = console_text_bytes(text, s.active ? s.utf8 : false);
  write_all(out_fd(), out.data(), out.size());
}

int console_read_key() {
  if (leave_requested()) return leave_from_console();
  if (int key = 0; detail::take_pushed_key(&key)) return key;
  if (!curses_state().active) return kKeyEsc;
  for (;;) {
    const int c = read_byte(-1);
    if (c == -2) detail::note_leave_request();  // the input has ended: the terminal has gone
    if (leave_requested()) return leave_from_console();
    if (c < 0) continue;
    int key = 0;
    if (c == kKeyEsc) key = after_escape();
    else if (c >= 0x80 && curses_state().utf8) key = utf8_character(c);
    else key = key_from_char(static_cast<char32_t>(c));
    if (key != 0) return key;
  }
}

void console_close() {
  if (!g_open) return;
  g_open = false;
  if (curses_state().active) terminal_resume();
}

}  // namespace platform
