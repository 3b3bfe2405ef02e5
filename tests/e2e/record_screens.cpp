/*
 * Builds expected screens in the caller's ScreenModel and drives the terminal into and out of the
 * real ones. The put functions paint over earlier cells, so a frame goes in before the lines
 * inside it, which take the same top and left. The terminal functions stop at the first failed
 * step and return its result.
 */
#include "tests/e2e/record_screens.h"

namespace e2e {

std::vector<int> bar_columns(const std::vector<std::string>& items) {
  std::vector<int> cols;
  int col = 1;
  for (const std::string& item : items) {
    // The edit bar gets 1, 8, 17, 23, 34, 41 and 50; the two blanks padding "Edit  " keep Exit at
    // 50 when browsing.
    cols.push_back(col);
    col += static_cast<int>(item.size()) + 3;
  }
  return cols;
}

void put_menu_bar(ScreenModel* model, const std::vector<std::string>& items, int highlighted) {
  model->fill(0, 0, 0, kCols - 1, " ", 0x1E);
  const std::vector<int> cols = bar_columns(items);
  // An index matching no item, such as -1, leaves the bar without a highlight.
  for (std::size_t i = 0; i < items.size(); ++i)
    model->put(0, cols[i], items[i], static_cast<int>(i) == highlighted ? 0x70 : 0x0E);
}

void put_frame(ScreenModel* model, int top, int left, int bottom, int right, std::string_view title,
               int title_attr) {
  model->fill(top, left, top, right, "═", 0x07);
  model->fill(bottom, left, bottom, right, "═", 0x07);
  model->fill(top + 1, left, bottom - 1, left, "║", 0x07);
  model->fill(top + 1, right, bottom - 1, right, "║", 0x07);
  model->put(top, left, "╔", 0x07);
  model->put(top, right, "╗", 0x07);
  model->put(bottom, left, "╚", 0x07);
  model->put(bottom, right, "╝", 0x07);
  model->fill(top + 1, left + 1, bottom - 1, right - 1, " ", 0x1E);
  const int width = right - left + 1;
  // Drawn after the border it overlays; an odd blank falls on the right, so width 80 and 11
  // characters give left + 34.
  model->put(top, left + (width - static_cast<int>(title.size())) / 2, title, title_attr);
}

void put_date_time_line(ScreenModel* model, int top, int left) {
  model->put(top + 1, left + 2, "Date & Time", 0x1E);
  model->put(top + 1, left + 14, "01/02/26", 0x1E);
  model->put(top + 1, left + 23, "09:05:03", 0x1E);
}

void put_memory_line(ScreenModel* model, int top, int left) {
  model->put(top + 1, left + 41, "Unused Memory left ", 0x1E);
  model->put(top + 1, left + 61, "******", 0x1E);
}

void put_date_line(ScreenModel* model, int top, int left) {
  model->put(top + 2, left + 2, "Date ", 0x1E);
  model->put(top + 2, left + 14, "01/02/26", 0x1E);
}

testing::AssertionResult enter_from_main_menu(Terminal& term, char entry) {
  const std::string key(1, entry);
  testing::AssertionResult pressed = term.press_keys({key, "Enter"});
  if (!pressed) return pressed;
  // Both bars share this beginning, so either screen is accepted.
  testing::AssertionResult shown = term.wait_text_at(0, 1, "Help   Modify   Add   Position");
  if (!shown) return shown;
  // The bar may appear before the rest is drawn.
  return term.wait_stable();
}

testing::AssertionResult press_and_settle(Terminal& term, std::initializer_list<std::string_view> keys) {
  testing::AssertionResult pressed = term.press_keys(keys);
  if (!pressed) return pressed;
  return term.wait_stable();
}

testing::AssertionResult leave_to_main_menu(Terminal& term) {
  testing::AssertionResult pressed = term.press("X");
  if (!pressed) return pressed;
  return wait_main_menu(term);
}

}  // namespace e2e
