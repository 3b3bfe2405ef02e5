// The highlight of a menu as a state machine: keys in, highlight and outcome out. It knows
// nothing of windows or terminals, so every move can be tested on its own; menu.cpp draws
// what it says.
//
// A menu is a list of entries; an entry is selectable or a not-selectable line (a heading,
// an empty row). The highlight only ever rests on a selectable entry. Entries may carry a
// hot key (a key code; letters match in either case).
#pragma once

#include <vector>

namespace platform {

enum class MenuOrientation {
  kVertical,    // a column of entries: Up/Down move
  kHorizontal,  // a bar: Left/Right move
};

// What a key did to the menu.
enum class MenuOutcome {
  kNone,      // nothing (the key means nothing here)
  kMoved,     // the highlight may have moved
  kChoose,    // the highlighted entry is chosen (Enter, or a hot key that chooses)
  kLeave,     // an exit key: the menu ends without a choice
  kSideways,  // a vertical pull-down under a bar got Left/Right/Ctrl-S/Ctrl-D: it ends, and
              // the bar moves its highlight
};

struct MenuEntryKind {
  bool selectable = true;
  int hot_key = 0;  // 0: none
};

class MenuState {
 public:
  MenuState() = default;

  // Appends an entry; the first selectable entry appended gets the highlight.
  void add(MenuEntryKind entry);
  int size() const { return static_cast<int>(entries_.size()); }
  bool selectable(int i) const;

  // The highlighted entry, or -1 when no entry is selectable.
  int current() const { return current_; }
  // Highlights entry i if it is selectable; otherwise the first selectable after it (with
  // wrap-around). Returns the entry highlighted.
  int set_current(int i);

  void set_orientation(MenuOrientation o) { orientation_ = o; }
  MenuOrientation orientation() const { return orientation_; }
  // Whether a hot key chooses its entry at once (pull-downs) or only highlights it.
  void set_hot_key_chooses(bool on) { hot_key_chooses_ = on; }
  // Whether Left/Right/Ctrl-S/Ctrl-D end a vertical menu (kSideways).
  void set_sideways_leaves(bool on) { sideways_leaves_ = on; }
  // Keys that end the menu (kLeave); Esc and Ctrl-C unless set otherwise.
  void set_exit_keys(std::vector<int> keys) { exit_keys_ = std::move(keys); }
  bool is_exit_key(int key) const;
  // Entries visible at once (0 = all). The page is what PgUp/PgDn work on.
  void set_page_rows(int rows);
  int page_rows() const { return page_rows_ > 0 ? page_rows_ : size(); }
  int top() const { return top_; }  // first entry on the page shown

  // Moves; each keeps the highlight on selectable entries and skips lines.
  void next();        // the next entry; from the last, the first
  void prev();        // the previous entry; from the first, the last
  void first();       // the first selectable entry
  void last();        // the last selectable entry
  void page_first();  // the first entry of the page (already there: the page before)
  void page_last();   // the last entry of the page (already there: the page after)

  // The entry whose hot key is `key`, searching from the entry after the highlighted one,
  // past the last on to the first and ending with the highlighted one; -1 if none.
  int find_hot(int key) const;

  // One key. Vertical: Down/Ctrl-X next, Up/Ctrl-E prev, Home/Ctrl-A first, End last,
  // PgDn/Ctrl-N page last, PgUp/Ctrl-R page first. Horizontal: Right/Ctrl-D next, Left/Ctrl-S
  // prev, Home first, End last. Both: Enter chooses, exit keys leave, a hot key highlights
  // (or chooses) its entry. Any other key: kNone.
  MenuOutcome handle_key(int key);

 private:
  int step(int from, int direction) const;  // next selectable from `from`, wrapping; -1 none
  void keep_visible();

  std::vector<MenuEntryKind> entries_;
  int current_ = -1;
  int top_ = 0;
  int page_rows_ = 0;
  MenuOrientation orientation_ = MenuOrientation::kVertical;
  bool hot_key_chooses_ = false;
  bool sideways_leaves_ = false;
  std::vector<int> exit_keys_ = {27, 3};
};

// Key codes compared as hot keys: letters in either case are the same key.
bool hot_key_matches(int hot_key, int key);

}  // namespace platform
