#include "platform/terminal.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/colours.h"
#include "platform/curses_colour.h"
#include "platform/curses_internal.h"
#include "platform/screen.h"
#include "platform/signal_flags.h"
#include "platform/window.h"

// term.h defines many short macros (lines, columns, ...), so it comes last and only here.
#include <ncursesw/term.h>

namespace platform {
namespace detail {
void keys_setup();  // keys.cpp: keypad sequences curses does not know
}

namespace {

using detail::curses_state;

constexpr int kEscDelayMs = 25;
// SIGTERM and SIGHUP are not among them: they ask the program to leave (leave.h).
constexpr int kFatalSignals[] = {SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

FILE* g_tputs_out = nullptr;
int put_out(int c) { return std::fputc(c, g_tputs_out); }

bool has_string(const char* cap) { return cap && cap != reinterpret_cast<char*>(-1) && *cap; }

// After endwin: the terminal's cursor where the program left it, visible and of the
// terminal's own shape.
void leave_cursor(FILE* out) {
  detail::CursesState& s = curses_state();
  g_tputs_out = out;
  if (s.cursor_shape_sent != 0) {
    if (const char* se = tigetstr("Se"); has_string(se)) tputs(se, 1, put_out);
    s.cursor_shape_sent = 0;  // sent again, if still wanted, when the terminal is taken back
  }
  if (cursor_address && s.cursor_row >= 0 && s.cursor_col >= 0)
    tputs(tiparm(cursor_address, s.cursor_row, s.cursor_col), 1, put_out);
  if (cursor_normal) tputs(cursor_normal, 1, put_out);
  std::fflush(out);
}

// The terminal's modes as the program found them, given back on every way out. (Curses keeps a
// copy of its own, but terminal_suspend makes it record the raw mode of the plain console.)
struct termios g_shell_mode {};
bool g_have_shell_mode = false;

// Shared by every way out; safe to run more than once.
void restore_terminal() {
  detail::CursesState& s = curses_state();
  if (!s.active) return;
  s.active = false;
  endwin();
  if (g_have_shell_mode) tcsetattr(s.in_fd, TCSADRAIN, &g_shell_mode);
  leave_cursor(s.out);
}

void on_fatal_signal(int sig) {
  restore_terminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void at_exit_restore() { terminal_shutdown(); }

void install_handlers() {
  static bool at_exit_installed = false;
  if (!at_exit_installed) {
    std::atexit(at_exit_restore);
    at_exit_installed = true;
  }
  for (int sig : kFatalSignals) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

// The program stays on the terminal's normal screen, so that what it leaves there at the end
// stays. Curses switches to the alternate screen when it starts and when it resumes after
// endwin (the terminal description's smcup, which the library keeps out of our reach), so
// each time we send what curses has queued, the switch included, switch straight back with
// rmcup, and have the next flush repaint everything. endwin's own rmcup then finds the
// normal screen in place and changes nothing that stays: the cursor is placed afterwards.
std::string g_leave_alternate;

void back_to_normal_screen(FILE* out) {
  if (g_leave_alternate.empty()) return;
  doupdate();
  g_tputs_out = out;
  tputs(g_leave_alternate.c_str(), 1, put_out);
  std::fflush(out);
  clearok(curscr, TRUE);
}

void init_colours() {
  detail::CursesState& s = curses_state();
  s.colours = has_colors() && start_color() == OK;
  if (!s.colours) return;
  s.pairs = COLOR_PAIRS;
  // Every cell is drawn in an explicit pair; declaring the terminal's own colours as the
  // default keeps endwin from blanking the bottom row on the way out (it does so to reset a
  // coloured background it cannot otherwise undo), so the screen stays as the program left it.
  use_default_colors();
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 8; ++fg) {
      const int pair = colour_pair_of(bg << 4 | fg, s.pairs);
      if (pair > 0 && pair < s.pairs)
        init_pair(static_cast<short>(pair), static_cast<short>(cga_to_curses_colour(fg)),
                  static_cast<short>(cga_to_curses_colour(bg)));
    }
}

bool g_too_small = false;

// On a terminal too small for the screen, curses draws nothing: the terminal is cleared and
// says what is needed.
void show_size_message(FILE* out, int rows, int cols) {
  g_tputs_out = out;
  if (clear_screen) tputs(clear_screen, rows, put_out);
  std::fputs(terminal_size_message(rows, cols).c_str(), out);
  std::fflush(out);
}

bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

namespace detail {
void send_cursor_shape() {
  CursesState& s = curses_state();
  // DECSCUSR: 2 a steady block, 4 a steady underline, 0 the terminal's default.
  const int style = s.cursor_shape == 1 ? 2 : s.cursor_shape == 2 ? 4 : 0;
  const char* ss = tigetstr("Ss");
  if (has_string(ss)) {
    g_tputs_out = s.out;
    tputs(tiparm(ss, style), 1, put_out);
    std::fflush(s.out);
  }
  s.cursor_shape_sent = s.cursor_shape;
}
}  // namespace detail

int terminal_init() { return terminal_init_on(stdout, stdin, nullptr); }

int terminal_init_on(FILE* out, FILE* in, const char* term_type) {
  detail::CursesState& s = curses_state();
  if (s.active) return 0;
  std::setlocale(LC_ALL, "");
  detail::signal_flags_install();
  g_have_shell_mode = in && tcgetattr(fileno(in), &g_shell_mode) == 0;
  SCREEN* screen = newterm(term_type, out, in);
  if (!screen) return kErrNoTerminal;
  set_term(screen);
  s.screen = screen;
  s.out = out;
  s.in_fd = in ? fileno(in) : 0;
  s.utf8 = locale_is_utf8();
  const char* rmcup = tigetstr("rmcup");
  const char* smcup = tigetstr("smcup");
  const bool switches = smcup && smcup != reinterpret_cast<char*>(-1) && *smcup && rmcup &&
                        rmcup != reinterpret_cast<char*>(-1);
  g_leave_alternate = switches ? rmcup : "";
  back_to_normal_screen(out);
  init_colours();
  raw();
  noecho();
  nonl();
  set_escdelay(kEscDelayMs);
  s.input = newpad(1, 1);
  keypad(s.input, TRUE);
  meta(s.input, TRUE);
  s.active = true;
  s.suspended = false;
  s.cursor_row = 0;
  s.cursor_col = 0;
  s.show_cursor = false;
  s.curs_set_state = -1;
  s.cursor_shape = 0;
  s.cursor_shape_sent = 0;
  g_too_small = false;
  detail::keys_setup();
  detail::set_window_background(stdscr, kColourScreen);
  werase(stdscr);
  clearok(curscr, TRUE);
  install_handlers();
  screen_flush();
  return 0;
}

void terminal_shutdown() {
  detail::CursesState& s = curses_state();
  if (!s.active) return;
  screen_flush();
  detail::windows_forget_all();
  if (s.input) delwin(s.input);
  s.input = nullptr;
  restore_terminal();
  if (s.screen) delscreen(s.screen);
  s.screen = nullptr;
}

bool terminal_active() { return curses_state().active; }

bool terminal_suspended() {
  const detail::CursesState& s = curses_state();
  return s.active && s.suspended;
}

namespace detail {

void follow_terminal_size() {
  CursesState& s = curses_state();
  if (!s.active || !take_resize()) return;
  struct winsize ws;
  if (ioctl(fileno(s.out), TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  g_too_small = !terminal_size_fits(ws.ws_row, ws.ws_col);
  if (g_too_small) {
    show_size_message(s.out, ws.ws_row, ws.ws_col);
    return;
  }
  // Curses keeps its screen (and every window on it) as it was while the terminal was too
  // small; a terminal of another size that fits gets curses' screen fitted to it.
  if (ws.ws_row != LINES || ws.ws_col != COLS) resize_term(ws.ws_row, ws.ws_col);
  clearok(curscr, TRUE);  // whatever the terminal kept of the old picture: all drawn again
}

bool screen_too_small() { return g_too_small; }

}  // namespace detail

void terminal_suspend() {
  detail::CursesState& s = curses_state();
  if (!s.active || s.suspended) return;
  screen_flush();
  def_prog_mode();
  // The plain console's mode is set while curses still holds the terminal and recorded as the
  // mode endwin gives back, so that the terminal is never in its ordinary mode meanwhile: there
  // a key typed at that moment would be a signal (Ctrl+C, Ctrl+Z, Ctrl+\) or stop the output
  // (Ctrl+S). Input without echo, byte by byte; output processed as the shell had it.
  if (g_have_shell_mode) {
    struct termios console = g_shell_mode;
    console.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    console.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    console.c_cc[VMIN] = 1;
    console.c_cc[VTIME] = 0;
    if (tcsetattr(s.in_fd, TCSADRAIN, &console) == 0) def_shell_mode();
  }
  endwin();
  leave_cursor(s.out);
  s.suspended = true;
}

void terminal_resume() {
  detail::CursesState& s = curses_state();
  if (!s.active) return;
  s.suspended = false;
  reset_prog_mode();
  s.curs_set_state = -1;
  back_to_normal_screen(s.out);
  clearok(curscr, TRUE);  // what was written meanwhile is not known to curses: repaint all
  screen_flush();
}

bool terminal_size_fits(int rows, int cols) {
  return rows >= kScreenRows && cols >= kScreenCols;
}

bool terminal_size_ok(int* rows, int* cols) {
  int r = 0, c = 0;
  if (curses_state().active) {
    r = LINES;
    c = COLS;
  } else {
    struct winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
      r = ws.ws_row;
      c = ws.ws_col;
    }
  }
  if (rows) *rows = r;
  if (cols) *cols = c;
  return terminal_size_fits(r, c);
}

std::string terminal_size_message(int rows, int cols) {
  return "Varnholt needs a terminal of at least 80 columns by 25 rows; this one is " +
         std::to_string(cols) + " by " + std::to_string(rows) + ".";
}

std::string terminal_missing_message() {
  const bool in = isatty(STDIN_FILENO), out = isatty(STDOUT_FILENO);
  if (in && out) return "";
  const std::string what = !in && !out ? "neither its standard input nor its standard output is one."
                           : !in      ? "its standard input is not one."
                                      : "its standard output is not one.";
  return "Varnholt needs a terminal for its screen and keys; " + what;
}

}  // namespace platform
