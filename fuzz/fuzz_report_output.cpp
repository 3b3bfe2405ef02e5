// Any sequence of a report's writes into the output model: besides no crash and no undefined
// behaviour, the bytes always agree with the position the model reports, and nothing is lost.
//
// After every step (and a flush) the stream is checked: every line end is CR LF and every CR
// begins one; no line is longer than the report area; after the last form feed there are as
// many line ends as the model's row and, after the last line end, as many bytes as its column;
// and the stream's bytes other than blanks and line ends and form feeds are exactly those of
// the texts written, in order (numbers as the report formats write them); and a text that fits
// on its row from the column it is aimed at stands exactly there. A second model takes the
// same writes, but each row of cells as one write per cell: the two streams are always the
// same bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "reports/output_model.h"
#include "reports/report_formats.h"

namespace {

void fail(const char* why) {
  std::fprintf(stderr, "output model: %s\n", why);
  std::abort();
}

// Text as a report writes it: code page 437 bytes, no control characters.
std::string report_text(FuzzedDataProvider& in) {
  std::string text = in.ConsumeRandomLengthString(100);
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = static_cast<char>('A' + b % 26);
  }
  return text;
}

void add_ink(std::string& ink, std::string_view text) {
  for (char c : text)
    if (c != ' ') ink += c;
}

void check_stream(const std::string& out, const reports::OutputModel& model, const std::string& ink) {
  const std::size_t ff = out.rfind('\f');
  const std::size_t page = ff == std::string::npos ? 0 : ff + 1;
  long rows = 0, line = 0;
  std::string seen;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '\r') {
      if (i + 1 >= out.size() || out[i + 1] != '\n') fail("a CR without its LF");
      ++i;
      if (i >= page) ++rows;
      line = 0;
    } else if (c == '\n') {
      fail("an LF without its CR");
    } else if (c == '\f') {
      line = 0;
    } else {
      if (++line > model.width()) fail("a line longer than the report area");
      if (c != ' ') seen += c;
    }
  }
  if (rows != model.row()) fail("the rows written differ from the model's row");
  if (line != model.col()) fail("the bytes of the last line differ from the model's column");
  if (seen != ink) fail("the texts written are not the stream's bytes");
}

// A text that fits on its row from the column it is aimed at stands exactly there: the model
// ends just after it, on the row aimed at, and the stream ends with it.
void check_placed(const reports::OutputModel& model, const std::string& out, int row, int col,
                  std::string_view text) {
  row = row < 0 ? 0 : row;
  col = col < 0 ? 0 : col;
  row += col / model.width();
  col %= model.width();
  if (text.empty() || col + static_cast<long>(text.size()) > model.width()) return;
  if (model.row() != row || model.col() != col + static_cast<int>(text.size()))
    fail("a text not where it was aimed");
  if (out.size() < text.size() || out.compare(out.size() - text.size(), text.size(), text) != 0)
    fail("the stream does not end with the text just written");
}

// The text a cell shows (what write_cells sets for it).
std::string cell_text(const reports::Cell& c) {
  switch (c.kind) {
    case reports::Cell::Kind::kText:
      return c.width > 0 ? std::string(c.text.substr(0, static_cast<std::size_t>(c.width))) : "";
    case reports::Cell::Kind::kAmount:
      return reports::units_text(c.units, c.width, 2);
    case reports::Cell::Kind::kDate:
      return reports::date_text(c.text, c.picture);
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  reports::MemorySink sink, twin_sink;
  const int width = in.ConsumeIntegralInRange(1, 160);
  reports::OutputModel model(width, &sink), twin(width, &twin_sink);
  std::string ink;
  for (int step = 0; step < 200 && in.remaining_bytes() > 0; ++step) {
    const int row = in.ConsumeIntegralInRange(-2, 120);
    const int col = in.ConsumeIntegralInRange(-2, 400);
    switch (in.ConsumeIntegralInRange(0, 5)) {
      case 0: {
        const std::string text = report_text(in);
        model.write(row, col, text);
        twin.write(row, col, text);
        model.flush();
        check_placed(model, sink.bytes, row, col, text);
        add_ink(ink, text);
        break;
      }
      case 1: {
        const std::string text = report_text(in);
        const int length = in.ConsumeIntegralInRange(-1, 120);
        model.write_len(row, col, text, length);
        twin.write_len(row, col, text, length);
        if (length > 0) add_ink(ink, std::string_view(text).substr(0, static_cast<std::size_t>(length)));
        break;
      }
      case 2: {
        const double value = in.ConsumeFloatingPoint<double>();
        const int width = in.ConsumeIntegralInRange(-1, 80);
        const int decimals = in.ConsumeIntegralInRange(-1, 12);
        model.write_number(row, col, value, width, decimals);
        twin.write_number(row, col, value, width, decimals);
        const std::string text = reports::amount_text(value, width, decimals);
        model.flush();
        check_placed(model, sink.bytes, row, col, text);
        add_ink(ink, text);
        break;
      }
      case 3: {
        const long value = in.ConsumeIntegral<long>();
        const int width = in.ConsumeIntegralInRange(-1, 80);
        model.write_integer(row, col, value, width);
        twin.write_integer(row, col, value, width);
        const std::string text = reports::integer_text(value, width);
        model.flush();
        check_placed(model, sink.bytes, row, col, text);
        add_ink(ink, text);
        break;
      }
      case 4: {
        // A row of cells, mostly in column order as a report declares them.
        std::vector<std::string> texts;
        std::vector<reports::Cell> cells;
        const int count = in.ConsumeIntegralInRange(0, 12);
        texts.reserve(static_cast<std::size_t>(count));
        int at = col;
        for (int i = 0; i < count; ++i) {
          at += in.ConsumeIntegralInRange(-3, 12);
          switch (in.ConsumeIntegralInRange(0, 2)) {
            case 0:
              texts.push_back(report_text(in));
              cells.push_back(reports::Cell::of_text(at, texts.back(), in.ConsumeIntegralInRange(-1, 30)));
              break;
            case 1:
              cells.push_back(reports::Cell::of_amount(at, in.ConsumeIntegral<std::int64_t>(), in.ConsumeIntegralInRange(-1, 24)));
              break;
            default:
              texts.push_back(in.ConsumeBytesAsString(8));
              for (char& c : texts.back()) c = static_cast<char>('0' + static_cast<unsigned char>(c) % 10);
              cells.push_back(reports::Cell::of_date(at, texts.back(), in.ConsumeBool() ? reports::DatePicture::kDayMonthYear
                                                                                      : reports::DatePicture::kDayMonthNameYear));
              break;
          }
          at += std::max(cells.back().width, 0);
        }
        model.write_cells(row, cells);
        for (const reports::Cell& c : cells) {
          if (c.kind == reports::Cell::Kind::kText) twin.write_len(row, c.col, c.text, c.width);
          else twin.write(row, c.col, cell_text(c));
          add_ink(ink, cell_text(c));
        }
        break;
      }
      default:
        model.eject();
        twin.eject();
        break;
    }
    if (!twin.flush()) fail("a memory sink reported a failure");
    if (!model.flush()) fail("a memory sink reported a failure");
    check_stream(sink.bytes, model, ink);
    if (sink.bytes != twin_sink.bytes || model.row() != twin.row() || model.col() != twin.col())
      fail("a row of cells is not the bytes of one write per cell");
  }
  return 0;
}
