// Any bytes as a table file: opening either refuses them with a code or gives a table whose
// every record can be read and walked.
#include <cstdint>
#include <string>

#include "dbase/error.h"
#include "dbase/table.h"
#include "fuzz/memory_fs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::MemoryFileSystem fs;
  dbase::set_file_system(&fs);
  dbase::set_error_handler([](int, const std::vector<std::string>&) {});
  fs.files.clear();
  fs.files["F.DBF"] = std::make_shared<std::string>(reinterpret_cast<const char*>(data), size);
  auto table = dbase::Table::open("F.DBF", false);
  if (!table) return 0;
  long walked = 0;
  for ((void)table->top(); !table->eof() && walked < 10000; (void)table->skip(1), ++walked)
    for (std::size_t f = 0; f < table->layout().fields.size(); ++f) (void)table->field_number(static_cast<int>(f));
  (void)table->bottom();
  (void)table->skip(-3);
  return 0;
}
