// Showing a window's fields and reading them on the terminal: the drawing side of the
// read, around the FormReader that holds the editing rules.
#include <algorithm>
#include <string>

#include "browser/entry_fields.h"
#include "browser/field_text.h"
#include "browser/form_reader.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/message_box.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace browser {
namespace {

using detail::EntryField;
using detail::WindowFields;

constexpr int kMessageWidth = 80;

detail::KeySource g_key_source;

// Length of the message now on the message line, so that the next one covers it.
int g_message_length = 0;

void write_message(std::string_view message, int attr) {
  std::string line(message.substr(0, kMessageWidth));
  const int shown = static_cast<int>(line.size());
  // Blanks cover the tail of a longer earlier message: 10 characters after 30 are followed by 20
  // blanks. An empty message therefore clears the line.
  if (shown < g_message_length) line.append(g_message_length - shown, ' ');
  if (!line.empty()) platform::screen_write(kMessageRow, 0, line, attr);
  g_message_length = shown;
}

// The part of `text` from `first` that fits the field's width, in its colour.
void draw_text(const EntryField& f, const std::string& text, int first) {
  if (f.row < 0) return;
  // substr throws when first lies beyond the text; callers pass 0 or the result of scroll(), which
  // stays within it.
  platform::window_write_attr(f.row, f.col, std::string_view(text).substr(first, f.width), f.colour);
}

void draw_stored(const EntryField& f) { draw_text(f, detail::shown_text(f), 0); }

int current_year() { return platform::clock_now().tm_year + 1900; }

void draw_editor(detail::FormReader& reader) {
  const EntryField& f = reader.field();
  detail::FieldEditor& ed = reader.editor();
  const int first = ed.scroll(f.width);
  draw_text(f, ed.text(), first);
  platform::screen_set_cursor_shape(*detail::insert_mode_flag() ? platform::CursorShape::kBlock
                                                                : platform::CursorShape::kUnderline);
  // The column counts from the first shown position: field column 20, cursor 12 and first 3 put
  // the cursor in column 29.
  if (f.row >= 0) platform::window_set_cursor(f.row, f.col + ed.cursor() - first);
}

// Carries out what the reader asks for after a key.
void apply(detail::FormReader& reader, const detail::ReadStep& step, const WindowFields& list) {
  if (step.bell) platform::screen_bell();
  // Draws from the data rather than the edit text, so a value that storing has reformatted appears
  // in its stored form.
  for (int i : step.reshow) draw_stored(list.fields[i]);
  if (step.illegal_date) {
    // The editor's text is put on the screen before the box goes up, and the reader resumes only
    // once message_box has returned.
    draw_editor(reader);
    platform::message_box({" Illegal Date: ", reader.editor().text()});
    reader.resume_after_illegal_date();
  }
  if (step.entered && !reader.done()) write_message(reader.field().message, list.message_colour);
}

}  // namespace

namespace detail {
void set_key_source(KeySource source) { g_key_source = std::move(source); }
int next_key() { return g_key_source ? g_key_source() : platform::read_key(); }
}  // namespace detail

int show_fields(int window) {
  WindowFields* list = detail::fields_of(window, false);
  if (!list) {
    platform::WindowRect r;
    const int w = window == platform::kCurrentWindow ? platform::window_current() : window;
    // A window that exists but has no list counts as having no fields; only a handle without a
    // window is an error.
    return platform::window_outer_rect(w, &r) ? 0 : kErrNoWindow;
  }
  const int previous = platform::window_select(list->window);
  for (const EntryField& f : list->fields) draw_stored(f);
  if (previous >= 0) platform::window_select(previous);
  return static_cast<int>(list->fields.size());
}

int read_fields(int window) {
  WindowFields* list = detail::fields_of(window, false);
  if (!list || list->fields.empty()) return 0;
  // Copied because drop_fields needs the handle when the list itself is being released.
  const int w = list->window;
  platform::window_select(w);
  show_fields(w);
  // The reader works on the list's own fields through this pointer, so the list must not be
  // dropped before the loop has ended.
  detail::FormReader reader(&list->fields, detail::insert_mode_flag(), current_year());
  detail::ReadStep step = reader.begin();
  for (;;) {
    // Runs before draw_editor so that the redrawn fields and the message come first and the text
    // cursor ends up in the field being edited. The step from begin() takes the same path as those
    // from keys.
    apply(reader, step, *list);
    if (reader.done()) break;
    draw_editor(reader);
    step = reader.feed(detail::next_key());
  }
  const int key = reader.result();
  // Taken before drop_fields, after which list may no longer be used.
  const int message_colour = list->message_colour;
  if (!list->survive) detail::drop_fields(w);
  write_message("", message_colour);
  platform::window_set_cursor(-1, -1);
  return key;
}

}  // namespace browser
