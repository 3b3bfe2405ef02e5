/*
 * Turns keys into moves of one highlight over a list of entries. handle_key sorts a key into
 * leaving, choosing, moving or a hot-key search; the moves find their target with step or by
 * scanning the page, then call keep_visible so that the page follows the highlight. current_ is -1
 * exactly while no entry is selectable, which is why the moves return early on it. Entries can be
 * added but not removed, so an index stays good.
 */
#include "platform/menu_state.h"

#include <algorithm>

#include "platform/keys.h"

namespace platform {

bool hot_key_matches(int hot_key, int key) {
  if (hot_key == 0 || key == 0) return false;
  auto fold = [](int k) { return k >= 'a' && k <= 'z' ? k - ('a' - 'A') : k; };
  return fold(hot_key) == fold(key);
}

void MenuState::add(MenuEntryKind entry) {
  entries_.push_back(entry);
  if (current_ < 0 && entry.selectable) current_ = size() - 1;
  keep_visible();
}

bool MenuState::selectable(int i) const {
  return i >= 0 && i < size() && entries_[i].selectable;
}

int MenuState::set_current(int i) {
  if (size() == 0) return current_;
  if (i < 0 || i >= size()) i = 0;
  // An index out of range has become 0 by now. With nothing selectable step gives -1 and current_
  // stays as it was.
  if (!selectable(i)) i = step(i, +1);
  if (i >= 0) current_ = i;
  keep_visible();
  return current_;
}

void MenuState::set_page_rows(int rows) {
  page_rows_ = rows > 0 ? rows : 0;
  keep_visible();
}

bool MenuState::is_exit_key(int key) const {
  return std::find(exit_keys_.begin(), exit_keys_.end(), key) != exit_keys_.end();
}

int MenuState::step(int from, int direction) const {
  const int n = size();
  for (int k = 1; k <= n; ++k) {
    // A negative number has a negative remainder in C++, so n is added before the second one: back
    // from 0 with n = 5, -1 becomes 4. k runs up to n, so `from` itself is tried last and a lone
    // selectable entry finds itself.
    const int i = ((from + direction * k) % n + n) % n;
    if (entries_[i].selectable) return i;
  }
  return -1;
}

void MenuState::keep_visible() {
  const int rows = page_rows();
  if (current_ >= 0) {
    if (current_ < top_) top_ = current_;
    // With 5 rows, top_ 0 and current_ 7, top_ becomes 3 and the highlight is on the last row
    // shown.
    if (current_ >= top_ + rows) top_ = current_ - rows + 1;
  }
  top_ = std::clamp(top_, 0, std::max(0, size() - rows));
}

void MenuState::next() {
  if (current_ < 0) return;
  current_ = step(current_, +1);
  keep_visible();
}

void MenuState::prev() {
  if (current_ < 0) return;
  current_ = step(current_, -1);
  keep_visible();
}

void MenuState::first() {
  if (current_ < 0) return;
  current_ = step(size() - 1, +1);
  keep_visible();
}

void MenuState::last() {
  if (current_ < 0) return;
  current_ = step(0, -1);
  keep_visible();
}

void MenuState::page_first() {
  if (current_ < 0) return;
  const int rows = page_rows();
  auto first_on_page = [&]() {
    for (int i = top_; i < std::min(size(), top_ + rows); ++i)
      if (entries_[i].selectable) return i;
    return -1;
  };
  int target = first_on_page();
  if (target == current_ && top_ > 0) {
    top_ = std::max(0, top_ - rows);
    target = first_on_page();
  }
  // A page holding only lines gives -1; the highlight then stays and keep_visible brings the page
  // back to it.
  if (target >= 0) current_ = target;
  keep_visible();
}

void MenuState::page_last() {
  if (current_ < 0) return;
  const int rows = page_rows();
  auto last_on_page = [&]() {
    for (int i = std::min(size(), top_ + rows) - 1; i >= top_; --i)
      if (entries_[i].selectable) return i;
    return -1;
  };
  int target = last_on_page();
  if (target == current_ && top_ + rows < size()) {
    // 12 entries, 5 rows and top_ 5 give min(7, 10) = 7, so the last page is still a full one.
    top_ = std::min(size() - rows, top_ + rows);
    target = last_on_page();
  }
  if (target >= 0) current_ = target;
  keep_visible();
}

int MenuState::find_hot(int key) const {
  const int n = size();
  if (n == 0) return -1;
  const int from = current_ < 0 ? n - 1 : current_;
  for (int k = 1; k <= n; ++k) {
    // Starting after the highlight lets repeated presses go round the entries that share a hot
    // key.
    const int i = (from + k) % n;
    if (entries_[i].selectable && hot_key_matches(entries_[i].hot_key, key)) return i;
  }
  return -1;
}

MenuOutcome MenuState::handle_key(int key) {
  if (is_exit_key(key)) return MenuOutcome::kLeave;
  const bool vertical = orientation_ == MenuOrientation::kVertical;
  if (vertical && sideways_leaves_ &&
      (key == kKeyLeft || key == kKeyRight || key == kKeyCtrlS || key == kKeyCtrlD))
    return MenuOutcome::kSideways;
  if (key == kKeyEnter) return current_ >= 0 ? MenuOutcome::kChoose : MenuOutcome::kNone;
  if (vertical) {
    switch (key) {
      case kKeyDown: case kKeyCtrlX: next(); return MenuOutcome::kMoved;
      case kKeyUp: case kKeyCtrlE: prev(); return MenuOutcome::kMoved;
      case kKeyHome: case kKeyCtrlA: first(); return MenuOutcome::kMoved;
      case kKeyEnd: last(); return MenuOutcome::kMoved;
      case kKeyPgDn: case kKeyCtrlN: page_last(); return MenuOutcome::kMoved;
      case kKeyPgUp: case kKeyCtrlR: page_first(); return MenuOutcome::kMoved;
      default: break;
    }
  } else {
    switch (key) {
      case kKeyRight: case kKeyCtrlD: next(); return MenuOutcome::kMoved;
      case kKeyLeft: case kKeyCtrlS: prev(); return MenuOutcome::kMoved;
      case kKeyHome: first(); return MenuOutcome::kMoved;
      case kKeyEnd: last(); return MenuOutcome::kMoved;
      default: break;
    }
  }
  // Hot keys come last, so a key that already moves, chooses or leaves here cannot reach an entry
  // by its hot key.
  const int hot = find_hot(key);
  if (hot < 0) return MenuOutcome::kNone;
  current_ = hot;
  keep_visible();
  return hot_key_chooses_ ? MenuOutcome::kChoose : MenuOutcome::kMoved;
}

}  // namespace platform
