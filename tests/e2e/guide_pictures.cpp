#include "tests/e2e/guide_pictures.h"

#include <cstdio>

#include "tests/e2e/expected_screens.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/ledger_fixture.h"

namespace e2e {
namespace {

enum class Program { kVarnholt, kSetup, kReport };

// One picture: the program run in the folder of a fresh demo ledger, the keys pressed (a key
// name of keys.h, or "=" and text typed as it stands), and a text the last screen must show.
// The set-up tool and varnholt-report run to their end with their arguments ("." is the
// ledger's folder) and the picture is what they printed.
struct Scene {
  const char* name;
  Program program = Program::kVarnholt;
  std::vector<std::string> keys = {};
  const char* shows = nullptr;
  const char* removed = nullptr;  // a file of the ledger taken away before the start
  std::vector<std::string> args = {};
  int status = 0;  // the tools' exit status
};

// The sheet of the guide's example, added up: a sale of two kinds of work and its VAT.
std::vector<std::string> sheet_keys() {
  std::vector<std::string> keys = {"6", "Enter", "=INV051", "=01", "=010226", "=11"};
  for (const auto& [details, received] : {std::pair{"=Joinery work\r", "=450."}, std::pair{"=Fitting\r", "=300."}})
    keys.insert(keys.end(), {details, received, "Enter", "Enter", "=100", "=1"});
  // The VAT line: received and paid; Esc on its VAT code adds the sheet up.
  keys.insert(keys.end(), {"Ctrl+End", "Up", "Up", "Up", "=150.", "Enter", "Enter", "Enter", "Esc"});
  return keys;
}

std::string report_path() { return std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-report"; }

const std::vector<Scene> kScenes = {
    {.name = "main-menu", .shows = "Multiple Cashbook Analysis"},
    {.name = "names-form", .keys = {"1", "Enter"}, .shows = "Enter or modify data"},
    {.name = "names-list", .keys = {"1", "Enter", "Z"}, .shows = "Petty Cash"},
    {.name = "cashbook-form", .keys = {"2", "Enter"}, .shows = "Use this screen to enter data"},
    {.name = "non-vat-form", .keys = {"3", "Enter"}, .shows = "Use this screen to enter data"},
    {.name = "gross-form", .keys = {"4", "Enter"}, .shows = "Gross amounts"},
    {.name = "net-vat-form", .keys = {"5", "Enter"}, .shows = "calculate the net VAT"},
    {.name = "cashbook-browse", .keys = {"0", "Enter", "Z"}, .shows = "Browse Cashbook Data"},
    {.name = "position-pull-down",
     .keys = {"2", "Enter", "Right", "Right", "Right", "Enter"},
     .shows = "Bottom"},
    {.name = "help-box", .keys = {"2", "Enter", "H"}, .shows = " Help "},
    {.name = "record-number", .keys = {"2", "Enter", "R"}, .shows = "Record Number Command"},
    {.name = "find", .keys = {"2", "Enter", "F"}, .shows = "Find Index:"},
    {.name = "ordering", .keys = {"2", "Enter", "S"}, .shows = "Record Number Ordering"},
    {.name = "analysis-sheet", .keys = sheet_keys(), .shows = "Modify entries & press ESC to finish"},
    {.name = "reconcile", .keys = {"7", "Enter"}, .shows = "Reconcile Cashbook"},
    {.name = "options-form", .keys = {"8", "Enter"}, .shows = "Sales VAT5 rate"},
    {.name = "reports-menu", .keys = {"9", "Enter"}, .shows = "Reports:-"},
    {.name = "options-step", .keys = {"9", "Enter", "1", "Enter"}, .shows = "Report type"},
    {.name = "report-on-screen", .keys = {"9", "Enter", "2", "Enter", "X"}, .shows = "Press return"},
    {.name = "pack", .keys = {"P", "Enter"}, .shows = "Press a key to continue...!"},
    {.name = "error-box", .shows = "Press a key", .removed = "CBA3.NDX"},
    {.name = "setup-check", .program = Program::kSetup, .args = {"--check", "."}},
    {.name = "setup-check-fault", .program = Program::kSetup, .removed = "CBA3.NDX",
     .args = {"--check", "."}, .status = 1},
    {.name = "setup-repair", .program = Program::kSetup, .removed = "CBA3.NDX", .args = {"--repair", "."}},
    {.name = "report-help", .program = Program::kReport, .args = {"--help"}},
};

constexpr const char* kClock = "2026-02-01 09:05:03";

const Scene* scene_of(const std::string& name) {
  for (const Scene& s : kScenes)
    if (name == s.name) return &s;
  return nullptr;
}

// The screen as the picture holds it: each row with its trailing blanks cut, the blank rows at
// the end left out.
std::string screen_text(const Terminal& term) {
  std::vector<std::string> rows;
  for (int row = 0; row < kRows; ++row) {
    std::string text = term.row_text(row);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string picture;
  for (const std::string& row : rows) picture += row + "\n";
  return picture;
}

testing::AssertionResult run_varnholt(const Scene& s, const TempDir& dir, std::string* picture) {
  Terminal term;
  testing::AssertionResult done = term.start(Launch(varnholt_path()).in(dir.path()).at(kClock));
  if (done) done = s.removed ? term.wait_text("Press a key") : wait_main_menu(term);
  if (done) done = term.wait_stable();
  for (const std::string& key : s.keys) {
    if (!done) break;
    done = key.size() > 1 && key[0] == '=' ? term.type(key.substr(1)) : term.press(key);
    if (done) done = term.wait_stable();
  }
  if (done && s.shows) done = term.wait_text(s.shows);
  if (done) done = term.wait_stable();
  if (!done) return done << "\nin the picture " << s.name;
  *picture = screen_text(term);
  return testing::AssertionSuccess();
}

// A tool's picture is what it wrote, line by line (trailing blanks cut): lines longer than the
// terminal stay whole.
testing::AssertionResult run_tool(const Scene& s, const TempDir& dir, std::string* picture) {
  const std::string path = s.program == Program::kSetup ? setup_path() : report_path();
  Terminal term;
  testing::AssertionResult done = term.start(Launch(path).in(dir.path()).at(kClock).with_args(s.args));
  if (done) done = term.wait_exit();
  if (done && term.exit_status() != ExitStatus::exited(s.status))
    done = testing::AssertionFailure() << "it ended with " << term.exit_status().describe();
  if (!done) return done << "\nin the picture " << s.name;
  picture->clear();
  std::string line;
  for (char c : term.output()) {
    if (c == '\r') continue;
    if (c != '\n') {
      line.push_back(c);
      continue;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    *picture += line + "\n";
    line.clear();
  }
  if (!line.empty()) *picture += line + "\n";
  return testing::AssertionSuccess();
}

}  // namespace

std::vector<std::string> guide_picture_names() {
  std::vector<std::string> names;
  for (const Scene& s : kScenes) names.emplace_back(s.name);
  return names;
}

testing::AssertionResult capture_guide_picture(const std::string& name, std::string* picture) {
  const Scene* s = scene_of(name);
  if (!s) return testing::AssertionFailure() << "no picture is called " << name;
  TempDir dir;
  testing::AssertionResult made = make_ledger(dir.path(), {"--demo"});
  if (!made) return made;
  if (s->removed && std::remove(dir.file(s->removed).c_str()) != 0)
    return testing::AssertionFailure() << "cannot remove " << s->removed;
  return s->program == Program::kVarnholt ? run_varnholt(*s, dir, picture) : run_tool(*s, dir, picture);
}

namespace {

constexpr std::string_view kStart = "<!-- picture: ";
constexpr std::string_view kStartEnd = " -->";
constexpr std::string_view kEnd = "<!-- end picture -->";
constexpr std::string_view kOpenFence = "```text\n";
constexpr std::string_view kCloseFence = "```\n";

// Where the picture starting at `from` (its start marker) has its name, its text and its end.
struct Place {
  std::size_t start = 0, text = 0, text_end = 0, end = 0;
  std::string name;
};

bool place_at(const std::string& guide, std::size_t from, Place* p, std::string* error) {
  p->start = from;
  const std::size_t name_end = guide.find(kStartEnd, from);
  const std::size_t line_end = guide.find('\n', from);
  if (name_end == std::string::npos || line_end == std::string::npos || name_end > line_end) {
    *error = "a picture's start marker is not a line of its own";
    return false;
  }
  p->name = guide.substr(from + kStart.size(), name_end - from - kStart.size());
  const std::size_t fence = line_end + 1;
  const std::size_t end = guide.find(kEnd, fence);
  if (guide.compare(fence, kOpenFence.size(), kOpenFence) != 0 || end == std::string::npos ||
      end < kCloseFence.size() || guide.compare(end - kCloseFence.size(), kCloseFence.size(), kCloseFence) != 0) {
    *error = "the picture " + p->name + " is not a ```text block between its two markers";
    return false;
  }
  p->text = fence + kOpenFence.size();
  p->text_end = end - kCloseFence.size();
  p->end = end + kEnd.size();
  return true;
}

}  // namespace

std::vector<GuideBlock> guide_blocks(const std::string& guide, std::string* error) {
  std::vector<GuideBlock> blocks;
  error->clear();
  for (std::size_t at = guide.find(kStart); at != std::string::npos; at = guide.find(kStart, at + 1)) {
    Place p;
    if (!place_at(guide, at, &p, error)) return {};
    blocks.push_back({p.name, guide.substr(p.text, p.text_end - p.text)});
    at = p.end;
  }
  return blocks;
}

std::string with_picture(const std::string& guide, const std::string& name, const std::string& text) {
  std::string error;
  for (std::size_t at = guide.find(kStart); at != std::string::npos; at = guide.find(kStart, at + 1)) {
    Place p;
    if (!place_at(guide, at, &p, &error)) return guide;
    if (p.name == name) return guide.substr(0, p.text) + text + guide.substr(p.text_end);
    at = p.end;
  }
  return guide;
}

}  // namespace e2e
