// The example of tests/e2e/README.md, as it stands there: it must stay true of the real screen.
#include "tests/e2e/harness.h"

namespace {

TEST(ReadmeExample, EscEndsTheProgram) {
  e2e::TempDir dir;                                     // removed at the end of the test
  ASSERT_TRUE(e2e::run_to_end(e2e::Launch(e2e::setup_path()).with_args({"--demo", dir.path()})));
  e2e::Terminal term;                                   // kills the program if still running
  ASSERT_TRUE(term.start(e2e::Launch(e2e::varnholt_path()).in(dir.path())
                             .at("2026-02-01 09:05:03")));  // frozen faked clock
  ASSERT_TRUE(term.wait_text("Varnholt v6e"));          // wait for what is drawn, never sleep
  ASSERT_TRUE(term.wait_stable());                      // then for the screen to settle
  EXPECT_EQ(term.text(1, 20, 3), "╒══");                // the main menu's frame, row 1 col 20
  EXPECT_EQ(term.attr(1, 20), 0x07);                    // CGA attribute bytes
  EXPECT_EQ(term.attr(1, 1), 0x1E);                     // the backdrop beside it
  ASSERT_TRUE(term.press("Esc"));                       // key names: see keys.h
  ASSERT_TRUE(term.wait_exit());
  EXPECT_EQ(term.exit_status(), e2e::ExitStatus::exited(0));
  EXPECT_FALSE(term.find("bye"));                       // only Quit says it, after curses ended
}

}  // namespace
