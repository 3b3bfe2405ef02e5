// Any text as a key expression: it parses with a code or evaluates without a crash.
#include <cstdint>
#include <string>

#include "dbase/expr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const dbase::RecordLayout layout = [] {
    dbase::RecordLayout l;
    l.fields = {{"REF", 'C', 6, 1, 0}, {"BOOK", 'N', 2, 7, 0}, {"DATE", 'D', 8, 9, 0}, {"AMOUNT", 'N', 8, 17, 2}};
    l.record_length = 25;
    return l;
  }();
  int error = 0;
  auto e = dbase::Expression::parse(std::string_view(reinterpret_cast<const char*>(data), size), layout, &error);
  if (!e) return 0;
  const std::string record = "  ABC  7 20260201  117.50";
  dbase::Value v;
  e->evaluate(record.data(), v, &error);
  return 0;
}
