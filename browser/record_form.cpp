/*
 * Walks the tables and turns each entry into window writes and entry fields, placed in table
 * order. Both painters give up with the negative handle when the frame cannot be drawn, before any
 * field is touched.
 */
#include "browser/record_form.h"

#include "browser/entry_fields.h"
#include "platform/window.h"

namespace browser {
namespace {

// Places the item's entry field; negative when it has none (or it cannot be placed).
int place_item(const FormItem& item) {
  // The first pointer set wins: an item with both a field and an amount gets only the field.
  if (item.field) return field_on(item.row, item.field_col, *item.field);
  if (item.amount) return field_on_double(item.row, item.field_col, item.amount);
  if (item.flag) return field_on_logical(item.row, item.field_col, item.flag);
  return -1;
}

}  // namespace

int paint_form(const core::Frame& frame, std::initializer_list<std::span<const FormItem>> parts) {
  const int w = core::draw_frame(frame);
  if (w < 0) return w;
  fields_survive(true);
  for (std::span<const FormItem> items : parts) {
    for (const FormItem& item : items) {
      if (item.label) platform::window_write(item.row, item.label_col, item.label);
      // field_message names no field, so a row without one must not reach it; its message is
      // ignored.
      if (place_item(item) < 0) continue;
      if (item.message) field_message(item.message);
    }
  }
  return w;
}

int paint_list(const core::Frame& frame, std::span<const ListColumn> columns) {
  const int w = core::draw_frame(frame);
  if (w < 0) return w;
  fields_survive(true);
  for (const ListColumn& c : columns) {
    platform::window_write(1, c.heading_col, c.heading);
    if (field_on(-1, c.field_col, *c.field) < 0) continue;
    // A width of 0 leaves the field's own width alone.
    if (c.width > 0) field_width(0, c.width);
  }
  return w;
}

}  // namespace browser
