// The output model: writes at rows and columns become line ends, blanks, wrapped text, form
// feeds and ejects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "reports/output_model.h"
#include "tests/reports/report_fixture.h"

namespace reports {
namespace {

using report_test::crlf;
using report_test::same_bytes;

struct ModelCase {
  const char* name;
  int width;
  std::function<void(OutputModel&)> writes;
  std::string expected;  // "\n" stands for CR LF
};

TEST(OutputModel, WritesBecomeBytes) {
  const ModelCase kCases[] = {
      {"a later row: one line end per row, then blanks to the column", 80,
       [](OutputModel& o) { o.write(2, 3, "abc"); }, "\n\n   abc"},
      {"the same row at a later column: only blanks", 80,
       [](OutputModel& o) { o.write(0, 1, "ab"); o.write(0, 5, "cd"); o.write(0, 7, "e"); }, " ab  cde"},
      {"an empty text at the next row, column 1: a new line with one blank", 80,
       [](OutputModel& o) { o.write(0, 0, "x"); o.write(o.row() + 1, 1, ""); o.write(o.row(), o.col(), "y"); },
       "x\n y"},
      {"a write before the position: form feed, then from row 0", 80,
       [](OutputModel& o) { o.write(3, 0, "late"); o.write(1, 2, "back"); }, "\n\n\nlate\f\n  back"},
      {"an earlier column of the current row is before it too", 80,
       [](OutputModel& o) { o.write(0, 5, "x"); o.write(0, 2, "y"); }, "     x\f  y"},
      {"eject: a form feed, then the next row 1 begins with one line end", 80,
       [](OutputModel& o) { o.write(1, 1, "a"); o.eject(); o.write(o.row() + 1, 1, "b"); }, "\n a\f\n b"},
      {"a write on the current row right after an eject lands on the page's first row", 80,
       [](OutputModel& o) { o.write(1, 1, "a"); o.eject(); o.write(o.row(), 22, "0.00"); },
       "\n a\f" + std::string(22, ' ') + "0.00"},
      {"text past the last column goes on at column 0 of the next row", 10,
       [](OutputModel& o) { o.write(0, 6, "abcdefgh"); o.write(o.row(), o.col() + 1, "z"); },
       "      abcd\nefgh z"},
      {"text exactly to the edge stays on its row", 10,
       [](OutputModel& o) { o.write(0, 0, "0123456789"); o.write(o.row() + 1, 1, "n"); }, "0123456789\n n"},
      {"a full row, then more on the same row wraps", 10,
       [](OutputModel& o) { o.write(0, 0, "0123456789"); o.write(o.row(), o.col(), "ab"); }, "0123456789\nab"},
      {"text over several rows", 4, [](OutputModel& o) { o.write(0, 2, "abcdefghij"); }, "  ab\ncdef\nghij"},
      {"a column beyond the edge counts on into the next rows", 10,
       [](OutputModel& o) { o.write(0, 23, "x"); }, "\n\n   x"},
      {"a column of a full row is before its position", 10,
       [](OutputModel& o) { o.write(0, 0, "0123456789"); o.write(0, 9, "x"); }, "0123456789\f         x"},
      {"text of a given length is cut or padded", 80,
       [](OutputModel& o) { o.write_len(0, 0, "abcdef", 3); o.write_len(0, 4, "ab", 4); o.write(0, 8, "|"); },
       "abc ab  |"},
      {"numbers and integers", 80,
       [](OutputModel& o) { o.write_number(0, 1, -5.25, 10, 2); o.write_integer(0, 11, 42, 3); },
       "      -5.25 42"},
      {"negative rows and columns count as 0", 80, [](OutputModel& o) { o.write(-3, -2, "a"); }, "a"},
      {"a start position: the next row's line end comes first", 80,
       [](OutputModel& o) { o.set_position(10, 43); o.write(o.row() + 1, 1, "Date"); }, "\n Date"},
  };
  for (const ModelCase& c : kCases) {
    SCOPED_TRACE(c.name);
    MemorySink sink;
    {
      OutputModel out(c.width, &sink);
      c.writes(out);
    }
    EXPECT_TRUE(same_bytes(crlf(c.expected), sink.bytes));
  }
}

TEST(OutputModel, PositionFollowsTheWrites) {
  MemorySink sink;
  OutputModel out(10, &sink);
  out.write(2, 3, "abc");
  EXPECT_EQ(out.row(), 2);
  EXPECT_EQ(out.col(), 6);
  out.write(2, 8, "xyzw");  // two on row 2, two on row 3
  EXPECT_EQ(out.row(), 3);
  EXPECT_EQ(out.col(), 2);
  out.eject();
  EXPECT_EQ(out.row(), 0);
  EXPECT_EQ(out.col(), 0);
}

// The buffer is a fixed size: the output of a long report reaches the sink in pieces, none
// larger than the buffer, and all of it arrives in order.
TEST(OutputModel, LongOutputGoesThroughTheBufferInPieces) {
  struct CountingSink : ByteSink {
    bool write(const char* data, std::size_t size) override {
      bytes.append(data, size);
      largest = std::max(largest, size);
      ++calls;
      return true;
    }
    std::string bytes;
    std::size_t largest = 0;
    int calls = 0;
  } sink;
  std::string expected;
  {
    OutputModel out(80, &sink);
    for (int i = 0; i < 20000; ++i) {
      out.write(out.row() + 1, 1, "line " + std::to_string(i));
      expected += "\r\n line " + std::to_string(i);
    }
  }
  EXPECT_EQ(sink.bytes, expected);
  EXPECT_LE(sink.largest, OutputModel::kBufferBytes);
  EXPECT_GT(sink.calls, 2);
}

// A text's own CR, LF and FF reach the sink through write_text, in order after everything
// before them; the model's own line ends and form feeds, and texts without such bytes, go
// through write. A sink that does not tell them apart gets the same bytes either way.
struct Piece {
  bool text;  // through write_text
  std::string bytes;
  bool operator==(const Piece&) const = default;
};
void PrintTo(const Piece& p, std::ostream* out) {
  *out << (p.text ? "text " : "stream ") << testing::PrintToString(p.bytes);
}

TEST(OutputModel, TextsWithLineEndsOrFormFeedsReachTheSinkApart) {
  struct SplittingSink : ByteSink {
    bool write(const char* data, std::size_t size) override { return add(false, data, size); }
    bool write_text(const char* data, std::size_t size) override { return add(true, data, size); }
    bool add(bool text, const char* data, std::size_t size) {
      if (size > 0) pieces.push_back({text, std::string(data, size)});
      return true;
    }
    std::vector<Piece> pieces;
  };
  // 10 columns: "AB\rCD" at column 8 wraps after "AB", and the piece on the next row holds
  // the CR.
  const auto writes = [](OutputModel& o) {
    o.write(1, 1, "CHQ001");
    o.write(1, 8, "AB\rCD");
    o.write(2, 5, "x");
    o.write(3, 1, "\n\f");
    o.eject();
  };
  SplittingSink split;
  MemorySink memory;
  for (ByteSink* sink : {static_cast<ByteSink*>(&split), static_cast<ByteSink*>(&memory)}) {
    OutputModel out(10, sink);
    writes(out);
  }
  const std::vector<Piece> expected = {
      {false, "\r\n CHQ001 AB\r\n"}, {true, "\rCD"}, {false, "  x\r\n "}, {true, "\n\f"}, {false, "\f"},
  };
  EXPECT_EQ(split.pieces, expected);
  std::string joined;
  for (const Piece& p : split.pieces) joined += p.bytes;
  EXPECT_EQ(joined, memory.bytes);
}

// write_cells gives exactly the bytes, and the same pieces through write and write_text, as
// one write per cell: in one pass where the cells allow it, cell by cell where they overlap,
// run past the width or hold a CR, LF or FF.
TEST(OutputModel, CellsAreTheBytesOfOneWriteEach) {
  struct SplittingSink : ByteSink {
    bool write(const char* data, std::size_t size) override { return add(false, data, size); }
    bool write_text(const char* data, std::size_t size) override { return add(true, data, size); }
    bool add(bool text, const char* data, std::size_t size) {
      if (size > 0) pieces.push_back({text, std::string(data, size)});
      return true;
    }
    std::vector<Piece> pieces;
  };
  using K = Cell;
  const Cell kLine[] = {K::of_text(1, "CHQ001", 6), K::of_date(8, "19930305", DatePicture::kDayMonthNameYear),
                        K::of_text(18, " 1", 2), K::of_text(27, "Timber", 15), K::of_amount(45, 11750, 10),
                        K::of_amount(55, -525, 10)};
  const struct {
    const char* name;
    int width;
    std::vector<Cell> cells;
    std::function<void(OutputModel&)> before;
  } kCases[] = {
      {"a detail line", 80, {std::begin(kLine), std::end(kLine)}, {}},
      {"after other text on the row", 80, {std::begin(kLine), std::end(kLine)},
       [](OutputModel& o) { o.write(1, 0, "x"); }},
      {"on a row before the position: the form feed first", 80, {std::begin(kLine), std::end(kLine)},
       [](OutputModel& o) { o.write(5, 0, "x"); }},
      {"texts cut and padded, dates of both pictures, amounts too wide", 80,
       {K::of_text(0, "abcdefgh", 3), K::of_text(4, "ab", 5), K::of_date(10, "2026 101", DatePicture::kDayMonthYear),
        K::of_date(19, "20261305", DatePicture::kDayMonthNameYear), K::of_amount(29, 1000000000, 9),
        K::of_amount(38, -5, 4)},
       {}},
      {"cells of width 0 write nothing; an amount of width 0 still moves", 80,
       {K::of_text(3, "gone", 0), K::of_text(5, "a", 1), K::of_amount(9, 5, 0), K::of_text(12, "b", 1)}, {}},
      {"a cell overlapping the one before", 80, {K::of_text(1, "abcdef", 6), K::of_text(4, "xy", 2)}, {}},
      {"a cell out of column order", 80, {K::of_text(10, "late", 4), K::of_text(2, "early", 5)}, {}},
      {"cells past the width wrap onto the next row", 20,
       {K::of_text(1, "abcdef", 6), K::of_amount(12, 123456, 10)}, {}},
      {"a cell ending at the last column", 20, {K::of_text(0, "a", 1), K::of_amount(10, 99, 10)}, {}},
      {"a column beyond the width", 20, {K::of_text(25, "far", 3)}, {}},
      {"a text with a CR of its own", 80, {K::of_text(1, "A\rB", 6), K::of_amount(9, 1, 10), K::of_text(20, "\f", 1)},
       [](OutputModel& o) { o.write(0, 0, "before"); }},
      {"a negative column", 80, {K::of_text(-3, "neg", 3), K::of_text(5, "x", 1)}, {}},
      {"no cells", 80, {}, [](OutputModel& o) { o.write(1, 1, "y"); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const int row : {0, 1, 3}) {
      SplittingSink by_cells, by_writes;
      {
        OutputModel out(c.width, &by_cells);
        if (c.before) c.before(out);
        out.write_cells(row, c.cells);
        out.write(out.row(), out.col(), "|");  // the position after them
      }
      {
        OutputModel out(c.width, &by_writes);
        if (c.before) c.before(out);
        for (const Cell& cell : c.cells) {
          if (cell.kind == Cell::Kind::kText) out.write_len(row, cell.col, cell.text, cell.width);
          if (cell.kind == Cell::Kind::kAmount) out.write_amount(row, cell.col, cell.units, cell.width);
          if (cell.kind == Cell::Kind::kDate) out.write(row, cell.col, date_text(cell.text, cell.picture));
        }
        out.write(out.row(), out.col(), "|");
      }
      EXPECT_EQ(by_cells.pieces, by_writes.pieces) << "row " << row;
    }
  }
}

// A line set in one pass that does not fit in what is left of the buffer: the buffer goes to
// the sink first, and the line arrives whole after it.
TEST(OutputModel, CellsAtTheEndOfTheBufferFollowWhatCameBefore) {
  MemorySink sink;
  std::string expected;
  {
    OutputModel out(80, &sink);
    for (int i = 0; i < 6000; ++i) {  // some 150 KiB: the buffer fills twice
      const std::string ref = std::to_string(i);
      const Cell cells[] = {Cell::of_text(1, ref, 6), Cell::of_amount(10, i * 7, 10), Cell::of_text(21, "end", 3)};
      out.write_cells(out.row() + 1, cells);
      expected += "\r\n " + ref + std::string(6 - ref.size(), ' ') + "   " + units_text(i * 7, 10, 2) + " end";
    }
  }
  EXPECT_EQ(sink.bytes, expected);
}

// After the sink fails nothing more is written and the failure is kept.
TEST(OutputModel, AFailedSinkStopsTheOutput) {
  struct FailingSink : ByteSink {
    bool write(const char*, std::size_t size) override {
      ++calls;
      return false;
    }
    int calls = 0;
  } sink;
  OutputModel out(80, &sink);
  out.write(0, 0, "x");
  EXPECT_FALSE(out.failed());
  EXPECT_FALSE(out.flush());
  EXPECT_TRUE(out.failed());
  out.write(1, 0, std::string(OutputModel::kBufferBytes * 2, 'y'));
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(sink.calls, 1);
  OutputModel none(80, nullptr);
  EXPECT_TRUE(none.failed());
}

}  // namespace
}  // namespace reports
