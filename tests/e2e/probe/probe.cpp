// A small curses program that proves the screen-test harness: it draws a framed window in the
// program's colours the way the real screens do (CGA attribute bytes through colour pairs,
// bold for a bright foreground, blink for bit 7), names every key it receives, and on
// command keys exits, aborts, keeps a CPU busy, reads the clock or asks the terminal where its
// cursor is.
//
// Screen: rows 1..7 a window with the double-line border in 0x07, title in 0x0F, inner area
// in 0x1E; row 2 the date and time at columns 14 and 23; row 3 samples of 0x70 (by colour
// pair), 0x70 (by reverse video), 0x87 and 0x0E; rows 4..6 the working folder, the first line
// of probe.txt there, TERM and LANG; row 10 the last key; row 12 the last command's result.
//
// Command keys (each is named on row 10 first): Q quits with status 0 and prints
// "probe says bye" after curses has ended; X<digit> exits with that status; A aborts; B spins
// the CPU for 600 ms, then shows "busy done"; W spins for ever; T waits 1.2 s of real time and
// shows the clock again; C toggles the cursor; D asks the terminal for the cursor position;
// S writes a report where the address sanitizer would (the log_path of $ASAN_OPTIONS), as a
// sanitizer does, and exits with status 1.
#include <curses.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kKeyRow = 10;
constexpr int kStatusRow = 12;
constexpr int kCursorRow = 20;
constexpr int kCursorCol = 5;

// CGA colour number -> curses colour.
constexpr short kCursesOfCga[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The curses attribute for a CGA attribute byte; one pair per background/foreground couple.
attr_t cga(int attribute) {
  int fg = attribute & 7;
  int bg = (attribute >> 4) & 7;
  short pair = static_cast<short>(1 + bg * 8 + fg);
  init_pair(pair, kCursesOfCga[fg], kCursesOfCga[bg]);
  attr_t result = COLOR_PAIR(pair);
  if (attribute & 0x08) result |= A_BOLD;
  if (attribute & 0x80) result |= A_BLINK;
  return result;
}

void put(int row, int col, int attribute, const wchar_t* text) {
  attrset(cga(attribute));
  mvaddwstr(row, col, text);
}

void put_narrow(int row, int col, int attribute, const std::string& text) {
  attrset(cga(attribute));
  mvaddnstr(row, col, text.c_str(), 78 - col);
}

std::string clock_text() {
  std::time_t now = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%y %H:%M:%S", std::localtime(&now));
  return text;
}

void draw_frame() {
  bkgdset(' ' | cga(0x07));
  erase();
  put(1, 0, 0x07, L"╔");
  put(1, 79, 0x07, L"╗");
  put(7, 0, 0x07, L"╚");
  put(7, 79, 0x07, L"╝");
  for (int col = 1; col < 79; ++col) {
    put(1, col, 0x07, L"═");
    put(7, col, 0x07, L"═");
  }
  for (int row = 2; row < 7; ++row) {
    put(row, 0, 0x07, L"║");
    put(row, 79, 0x07, L"║");
    attrset(cga(0x1E));
    mvhline(row, 1, ' ', 78);
  }
  put(1, 36, 0x0F, L" Probe ");
  std::string now = clock_text();
  put_narrow(2, 2, 0x1E, "Date & Time");
  put_narrow(2, 14, 0x1E, now.substr(0, 8));
  put_narrow(2, 23, 0x1E, now.substr(9));
  put_narrow(3, 2, 0x70, "HIGHLIGHT");
  attrset(cga(0x07) | A_REVERSE);
  mvaddstr(3, 20, "REVERSE");
  put_narrow(3, 40, 0x87, "BLINK");
  put_narrow(3, 60, 0x0E, "MENU");
  char cwd[512] = "?";
  if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '?';
  put_narrow(4, 2, 0x1E, std::string("cwd: ") + cwd);
  std::ifstream file("probe.txt");
  std::string first_line = "(none)";
  std::getline(file, first_line);
  put_narrow(5, 2, 0x1E, "file: " + first_line);
  const char* term = std::getenv("TERM");
  const char* lang = std::getenv("LANG");
  put_narrow(6, 2, 0x1E, std::string("term: ") + (term ? term : "-") + " lang: " + (lang ? lang : "-"));
  put_narrow(24, 0, 0x07, "Q quit  X<n> exit n  A abort  B busy  T clock  C cursor  D query");
}

void show(int row, const std::string& text) {
  attrset(cga(0x07));
  move(row, 0);
  clrtoeol();
  mvaddnstr(row, 0, text.c_str(), 79);
}

// Names a key as "KEY_F(1) 265", "char U+0078 'x'", "char 0x01", "Esc" or "Alt+x".
std::string key_name(int kind, wint_t key) {
  char text[64];
  if (kind == KEY_CODE_YES) {
    const char* name = keyname(static_cast<int>(key));
    std::snprintf(text, sizeof text, "%s %d", name ? name : "?", static_cast<int>(key));
  } else if (key == 27) {
    wint_t next = 0;
    timeout(100);
    int next_kind = get_wch(&next);
    timeout(-1);
    if (next_kind == ERR) return "Esc";
    return "Alt+" + key_name(next_kind, next);
  } else if (key < 0x20 || key == 0x7f) {
    std::snprintf(text, sizeof text, "char 0x%02x", static_cast<unsigned>(key));
  } else {
    wchar_t wide[2] = {static_cast<wchar_t>(key), 0};
    char narrow[8] = {0};
    std::wcstombs(narrow, wide, sizeof narrow);
    std::snprintf(text, sizeof text, "char U+%04X '%s'", static_cast<unsigned>(key), narrow);
  }
  return text;
}

void spin_for(long milliseconds) {
  timespec start{}, now{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  do {
    clock_gettime(CLOCK_MONOTONIC, &now);
  } while ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 < milliseconds);
}

// Asks the terminal for the cursor position (DSR 6) and reads the "ESC [ row ; col R" answer.
std::string query_cursor() {
  move(kCursorRow, kCursorCol);
  refresh();
  std::fputs("\x1b[6n", stdout);
  std::fflush(stdout);
  std::string reply;
  timeout(5000);
  for (int c = getch(); c != ERR && c != 'R'; c = getch()) {
    if (c != 27 && c != '[') reply += static_cast<char>(c);
  }
  timeout(-1);
  return "cursor report: " + reply;
}

// The log file a sanitizer writes a report to: log_path from $ASAN_OPTIONS, then ".<pid>".
void fake_sanitizer_report() {
  endwin();
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string text = options ? options : "";
  const std::size_t at = text.find("log_path=");
  if (at != std::string::npos) {
    std::string path = text.substr(at + 9);
    path = path.substr(0, path.find(':')) + "." + std::to_string(getpid());
    std::ofstream(path) << "==1==ERROR: AddressSanitizer: probe's own report\n";
  }
  std::exit(1);
}

void finish(int status, const char* words) {
  endwin();
  std::printf("%s\n", words);
  std::exit(status);
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  start_color();
  draw_frame();
  move(kCursorRow, kCursorCol);
  refresh();
  bool cursor_on = true;
  bool exit_pending = false;
  for (int count = 1;; ++count) {
    wint_t key = 0;
    int kind = get_wch(&key);
    if (kind == ERR) continue;
    show(kKeyRow, "key #" + std::to_string(count) + ": " + key_name(kind, key));
    if (exit_pending && kind == OK && key >= '0' && key <= '9') finish(static_cast<int>(key - '0'), "exit");
    exit_pending = kind == OK && key == 'X';
    if (kind == OK) {
      switch (key) {
        case 'Q': finish(0, "probe says bye"); break;
        case 'A': endwin(); std::abort();
        case 'B': spin_for(600); show(kStatusRow, "busy done"); break;
        case 'W': for (;;) spin_for(1000);
        case 'T': refresh(); usleep(1200000); show(kStatusRow, "clock " + clock_text()); break;
        case 'C': cursor_on = !cursor_on; curs_set(cursor_on ? 1 : 0); break;
        case 'D': show(kStatusRow, query_cursor()); break;
        case 'S': fake_sanitizer_report(); break;
        default: break;
      }
    }
    move(kCursorRow, kCursorCol);
    refresh();
  }
}
