/*
 * Keeps the number of one window at file level: opening closes what it held before defining anew,
 * and closing resets it, so closing twice is harmless.
 */
#include "core/backdrop.h"

#include "platform/colours.h"
#include "platform/window.h"

namespace core {
namespace {

int g_backdrop = platform::kNoWindow;

}  // namespace

int open_backdrop() {
  close_backdrop();
  g_backdrop = platform::window_define(1, 1, 23, 78);
  platform::window_colour(platform::kColourWindow);
  platform::window_activate(g_backdrop);
  return g_backdrop;
}

void close_backdrop() {
  if (g_backdrop != platform::kNoWindow) platform::window_close(g_backdrop);
  g_backdrop = platform::kNoWindow;
}

int backdrop_window() { return g_backdrop; }

}  // namespace core
