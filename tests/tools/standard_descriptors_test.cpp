// The tools and the program started with standard input, output or error closed, as
// `varnholt-report DIR T >&-` starts it: the first file a process opens takes the lowest free
// descriptor, so a table opened on descriptor 1 or 2 would take the report or the error lines.
// For each tool, on a sound ledger, a damaged one and one that a writer holds, and for each
// closed descriptor: the exit status, what it says where it still can, and the ledger byte for
// byte as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/dbase/scratch_dir.h"
#include "tests/tools/tool_process.h"

namespace {

using namespace tool_process;

enum class Ledger { kSound, kDamaged, kHeld };
enum class Output { kAnything, kTheReport, kNoFaults, kMadeLedger, kNothingMade };

struct Case {
  const char* tool;  // "report", "check", "repair", "make", "program"
  Ledger ledger;
  std::vector<int> closed;
  int status;
  const char* said;  // on standard error, when that is open; "" for nothing in particular
  Output output;
};

constexpr const char* kOutputClosed = "standard output is closed";
constexpr const char* kHeldLine = "held by another copy of Varnholt";
constexpr const char* kNoTerminal = "Varnholt needs a terminal for its screen and keys";

const Case kCases[] = {
    // varnholt-report books T
    {"report", Ledger::kSound, {0}, 0, "", Output::kTheReport},
    {"report", Ledger::kSound, {1}, 1, kOutputClosed, Output::kAnything},
    {"report", Ledger::kSound, {2}, 0, "", Output::kTheReport},
    {"report", Ledger::kSound, {1, 2}, 1, "", Output::kAnything},
    {"report", Ledger::kSound, {0, 1, 2}, 1, "", Output::kAnything},
    {"report", Ledger::kHeld, {}, 3, kHeldLine, Output::kAnything},
    {"report", Ledger::kHeld, {0}, 3, kHeldLine, Output::kAnything},
    {"report", Ledger::kHeld, {2}, 3, "", Output::kAnything},
    {"report", Ledger::kHeld, {1}, 1, kOutputClosed, Output::kAnything},
    {"report", Ledger::kHeld, {1, 2}, 1, "", Output::kAnything},
    {"report", Ledger::kDamaged, {2}, 1, "", Output::kAnything},
    {"report", Ledger::kDamaged, {0, 2}, 1, "", Output::kAnything},
    {"report", Ledger::kDamaged, {1, 2}, 1, "", Output::kAnything},
    // varnholt-setup --check books
    {"check", Ledger::kSound, {0}, 0, "", Output::kNoFaults},
    {"check", Ledger::kSound, {1}, 1, kOutputClosed, Output::kAnything},
    {"check", Ledger::kSound, {2}, 0, "", Output::kNoFaults},
    {"check", Ledger::kHeld, {0}, 3, "", Output::kAnything},
    {"check", Ledger::kHeld, {2}, 3, "", Output::kAnything},
    {"check", Ledger::kHeld, {1, 2}, 1, "", Output::kAnything},
    {"check", Ledger::kDamaged, {0}, 1, "", Output::kAnything},
    {"check", Ledger::kDamaged, {2}, 1, "", Output::kAnything},
    {"check", Ledger::kDamaged, {1, 2}, 1, "", Output::kAnything},
    // varnholt-setup --repair books: with standard output closed it repairs nothing either
    {"repair", Ledger::kSound, {0}, 0, "", Output::kAnything},
    {"repair", Ledger::kSound, {1}, 1, kOutputClosed, Output::kAnything},
    {"repair", Ledger::kSound, {2}, 0, "", Output::kAnything},
    {"repair", Ledger::kHeld, {2}, 3, "", Output::kAnything},
    {"repair", Ledger::kDamaged, {1}, 1, kOutputClosed, Output::kAnything},
    {"repair", Ledger::kDamaged, {1, 2}, 1, "", Output::kAnything},
    // varnholt-export books --format csv: the tools' shared start, and a reading tool's opening
    {"export", Ledger::kSound, {0}, 0, "", Output::kAnything},
    {"export", Ledger::kSound, {1}, 1, kOutputClosed, Output::kAnything},
    {"export", Ledger::kSound, {2}, 0, "", Output::kAnything},
    {"export", Ledger::kHeld, {1}, 1, kOutputClosed, Output::kAnything},
    {"export", Ledger::kHeld, {2}, 3, "", Output::kAnything},
    {"export", Ledger::kDamaged, {2}, 1, "", Output::kAnything},
    {"export", Ledger::kDamaged, {1, 2}, 1, "", Output::kAnything},
    // varnholt-setup new: a new ledger beside the one that must not change
    {"make", Ledger::kSound, {0}, 0, "", Output::kMadeLedger},
    {"make", Ledger::kSound, {1}, 1, kOutputClosed, Output::kNothingMade},
    {"make", Ledger::kSound, {2}, 0, "", Output::kMadeLedger},
    {"make", Ledger::kSound, {1, 2}, 1, "", Output::kNothingMade},
    // varnholt in the ledger's folder, without a terminal: it says so before it opens anything
    // (tests/e2e/standard_error_test.cpp runs it on a terminal with standard error closed)
    {"program", Ledger::kSound, {0}, 1, kNoTerminal, Output::kAnything},
    {"program", Ledger::kSound, {1}, 1, kNoTerminal, Output::kAnything},
    {"program", Ledger::kSound, {0, 1, 2}, 1, "", Output::kAnything},
    {"program", Ledger::kHeld, {1}, 1, kNoTerminal, Output::kAnything},
};

std::string describe(const Case& c) {
  std::string text = std::string(c.tool) + " on the " +
                     (c.ledger == Ledger::kSound ? "sound" : c.ledger == Ledger::kDamaged ? "damaged" : "held") +
                     " ledger, closed:";
  for (int fd : c.closed) text += " " + std::to_string(fd);
  return text;
}

Start start_of(const Case& c, const std::string& ledger) {
  Start s;
  s.closed = c.closed;
  const std::string tool = c.tool;
  if (tool == "report") s.argv = {kReport, ledger, "T"};
  if (tool == "check") s.argv = {kSetup, "--check", ledger};
  if (tool == "repair") s.argv = {kSetup, "--repair", ledger};
  if (tool == "make") s.argv = {kSetup, "new"};
  if (tool == "export") s.argv = {kExport, ledger, "--format", "csv"};
  if (tool == "program") {
    s.argv = {kProgram};
    s.dir = ledger;
  }
  return s;
}

class StandardDescriptors : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system((kSetup + " --demo books >/dev/null 2>&1").c_str()), 0);
    std::filesystem::copy("books", "damaged");
    std::ofstream("damaged/CBA4.NDX", std::ios::binary | std::ios::trunc) << std::string(1024, 'x');
    const Ran alone = run({kReport, "books", "T"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    report_ = without_clock(alone.out);
    ASSERT_NE(report_.find("Trial Balance"), std::string::npos);
  }

  testing_support::ScratchDir dir_;
  std::string report_;
};

TEST_F(StandardDescriptors, EachToolWithEachClosedLeavesTheLedgerAsItWasAndEndsAsItShould) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(describe(c));
    const std::string ledger = c.ledger == Ledger::kDamaged ? "damaged" : "books";
    const auto before = folder_contents(ledger);
    Ran r;
    {
      // Read nothing of the ledger while the locks are held: closing a descriptor of a
      // locked file would let this process's lock go.
      std::unique_ptr<TableLocks> writer;
      if (c.ledger == Ledger::kHeld) {
        writer = std::make_unique<TableLocks>(ledger, false);
        ASSERT_TRUE(writer->held());
      }
      r = run(start_of(c, ledger));
    }
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(changed_files(before, folder_contents(ledger)), "");
    if (*c.said) {
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    switch (c.output) {
      case Output::kAnything: break;
      case Output::kTheReport: EXPECT_EQ(without_clock(r.out), report_); break;
      case Output::kNoFaults: EXPECT_NE(r.out.find("has no faults"), std::string::npos) << r.out; break;
      case Output::kMadeLedger: {
        EXPECT_TRUE(std::filesystem::exists("new/CASHB1.DBF"));
        EXPECT_EQ(run({kSetup, "--check", "new"}).status, 0);
        break;
      }
      case Output::kNothingMade: EXPECT_FALSE(std::filesystem::exists("new")); break;
    }
    std::filesystem::remove_all("new");
  }
}

// Standard output open but full: what was done is done, the tool says on standard error that
// it could not say so, and ends with status 1.
TEST_F(StandardDescriptors, AStandardOutputThatCannotBeWrittenIsStatusOne) {
  const struct {
    const char* args;
    const char* said;
  } kCases[] = {
      {"varnholt-setup --check books", "varnholt-setup: cannot write standard output: No space left on device"},
      {"varnholt-setup --repair books", "varnholt-setup: cannot write standard output: No space left on device"},
      {"varnholt-setup new", "varnholt-setup: cannot write standard output: No space left on device"},
      {"varnholt-report --help", "varnholt-report: cannot write standard output: No space left on device"},
      {"varnholt-export books --format csv", "varnholt-export: cannot write standard output: No space left on device"},
  };
  const auto before = folder_contents("books");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    const std::string command = std::string(VARNHOLT_BINARY_DIR) + "/tools/" + c.args + " >/dev/full 2>run.err";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(slurp("run.err").find(c.said), std::string::npos) << slurp("run.err");
  }
  EXPECT_EQ(changed_files(before, folder_contents("books")), "");
  EXPECT_EQ(run({kSetup, "--check", "new"}).status, 0) << "the ledger was made all the same";
}

}  // namespace
