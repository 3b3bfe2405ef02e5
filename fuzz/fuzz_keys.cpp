// Any bytes as what a terminal sends: both key decoders (curses' through read_key, the report
// console's of its own), and the pure decoding functions, give only keys that are DOS key
// codes, and every byte sent is read.
//
// The first byte chooses the decoder (even: curses, odd: the console); the rest is typed into
// the pipe that the window layer reads its keys from. The console waits for as long as it
// takes for a whole key; so that a cut key cannot hold it for ever, a thread types "a" (always
// a key of its own) while it waits.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/terminal.h"

namespace {

// A character (1..255), or a scan code (1..255) times 256.
bool is_dos_key(int key) {
  return (key >= 1 && key <= 0xFF) || (key % 0x100 == 0 && key / 0x100 >= 1 && key / 0x100 <= 0xFF);
}

void check(int key) {
  if (!is_dos_key(key)) {
    std::fprintf(stderr, "not a DOS key: 0x%X\n", static_cast<unsigned>(key));
    std::abort();
  }
}

int g_typing = -1;  // the pipe's write end
int g_reading = -1;
std::atomic<bool> g_nudging{false};
std::atomic<long> g_nudges{0};

// Types "a" every 2 ms while g_nudging holds (a thread of its own: libFuzzer keeps SIGALRM for
// its -timeout).
void nudger() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (g_nudging && write(g_typing, "a", 1) == 1) ++g_nudges;
  }
}

bool typed_left() {
  int unread = 0;
  return ioctl(g_reading, FIONREAD, &unread) == 0 && unread > 0;
}

void start_terminal() {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  g_reading = fds[0];
  g_typing = fds[1];
  fcntl(g_typing, F_SETFL, O_NONBLOCK);
  fcntl(g_reading, F_SETFL, O_NONBLOCK);  // both decoders wait with poll, never in a read
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  FILE* in = fdopen(g_reading, "r");
  FILE* out = std::fopen("/dev/null", "w");
  if (!in || !out || platform::terminal_init_on(out, in, "xterm-256color") != 0) std::abort();
  set_escdelay(1);  // a cut key at the end of an input costs this much, in either decoder
  std::thread(nudger).detach();
}

// Reads keys until every byte typed has been read and the decoder holds nothing more.
void read_all(bool console, std::size_t typed) {
  g_nudges = 0;
  for (std::size_t reads = 0; reads <= typed + g_nudges + 2; ++reads) {
    if (console) {
      if (!typed_left()) return;  // the console reads byte by byte and keeps nothing
      g_nudging = true;
      const int key = platform::console_read_key();
      g_nudging = false;
      check(key);
    } else {
      const int key = platform::read_key_within(0);
      if (key != 0) check(key);
      if (key == 0 && !typed_left()) return;
    }
  }
  std::fprintf(stderr, "more keys than bytes typed\n");
  std::abort();
}

void pure_decoding(std::string_view bytes) {
  const int from_sequence = platform::key_from_escape_sequence(bytes);
  if (from_sequence != 0) check(from_sequence);
  (void)platform::escape_sequence_complete(bytes);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const int code = static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1]);
    if (const int key = platform::key_from_curses(code); key != 0) check(key);
    if (const int key = platform::key_from_char(static_cast<char32_t>(code)); key != 0) check(key);
    if (const int key = platform::alt_key_of(code & 0xFF); key != 0) check(key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 4096) return 0;  // more would not fit the pipe at once
  if (g_typing < 0) start_terminal();
  const bool console = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  pure_decoding(bytes);
  char left[256];  // an "a" typed after the last input was read
  while (read(g_reading, left, sizeof left) > 0) {
  }
  if (console) platform::console_open();
  if (write(g_typing, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  read_all(console, bytes.size());
  if (console) platform::console_close();
  platform::discard_typed_keys();  // what curses still holds of a cut sequence
  return 0;
}
