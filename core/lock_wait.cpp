/*
 * Fills the pauses between the table library's attempts at a lock. The library calls
 * wait_on_screen with the state of the wait: the start puts up the box, the start and each later
 * call use up one interval reading keys, and the end removes the box. Giving up never returns to
 * the library.
 */
#include "core/lock_wait.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/keys.h"
#include "platform/message_box.h"
#include "platform/terminal.h"

namespace core {
namespace {

constexpr auto kBetweenTries = std::chrono::milliseconds(200);

platform::ShownBox g_box;
bool g_box_shown = false;
std::string g_line;

[[noreturn]] void give_up(const std::string& file_name) {
  platform::terminal_shutdown();
  std::fprintf(stderr, "\nVarnholt: gave up waiting for %s; nothing was changed.\n", file_name.c_str());
  std::_Exit(1);
}

// Lets the time between two tries pass, reading (and dropping) keys.
void read_keys_until_next_try(const std::string& file_name) {
  // The deadline is fixed once, so typing doesn't stretch or shorten the pause: a key after 50 ms
  // leaves about 150 ms to wait. steady_clock ignores changes to the system time.
  const auto until = std::chrono::steady_clock::now() + kBetweenTries;
  for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    // The cast drops fractions, so 0.4 ms left would become 0; adding 1 asks for a wait of 1 ms
    // instead.
    const int key = platform::read_key_within(static_cast<int>(left) + 1);
    if (key == platform::kKeyEsc || key == platform::kKeyCtrlC) give_up(file_name);
    // Sleeping to the deadline ends the loop and keeps it from spinning when the read returns at
    // once.
    if (key == 0) std::this_thread::sleep_until(until);  // nothing typed (or no input at all)
  }
}

}  // namespace

bool wait_on_screen(const std::string& file_name, dbase::LockWait state) {
  if (!platform::terminal_active()) {
    if (state == dbase::LockWait::kStarted)
      std::fprintf(stderr, "%s is held by another copy: waiting for it\n", file_name.c_str());
    if (state != dbase::LockWait::kEnded) std::this_thread::sleep_for(kBetweenTries);
    return true;
  }
  switch (state) {
    case dbase::LockWait::kStarted:
      g_line = file_name + " is held by another copy of Varnholt.";
      {
        const std::string_view lines[] = {"", g_line, "Waiting until it is free; Esc gives up."};
        g_box = platform::message_box_show(lines);
      }
      g_box_shown = true;
      [[fallthrough]];
    case dbase::LockWait::kStill:
      read_keys_until_next_try(file_name);
      return true;
    case dbase::LockWait::kEnded:
      if (g_box_shown) platform::message_box_close(g_box);
      g_box_shown = false;
      // Keys typed after the last read are still queued here and would otherwise reach the next
      // screen.
      platform::discard_typed_keys();
      return true;
  }
  return true;
}

bool lock_wait_showing() { return g_box_shown; }

void install_lock_wait_screen() { dbase::set_lock_wait_handler(wait_on_screen); }

}  // namespace core
