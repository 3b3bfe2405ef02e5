// Any bytes as an index file over a cash-book record: opening refuses them with a code or
// gives an index that can be walked, sought and checked without a crash.
#include <cstdint>
#include <string>

#include "dbase/error.h"
#include "dbase/index.h"
#include "fuzz/memory_fs.h"

namespace {

// The growing record_length doubles as the offset of the next field, so each field is pushed
// before its width is added: CB_NO starts 6 bytes after CASHREF2, and DATE 2 bytes after CB_NO.
dbase::RecordLayout cash_book_layout() {
  dbase::RecordLayout layout;
  const struct { const char* name; char type; int width, decimals; } fields[] = {
      {"CASHREF2", 'C', 6, 0}, {"CB_NO", 'N', 2, 0},    {"DATE", 'D', 8, 0},    {"PERIOD", 'N', 2, 0},
      {"DETAILS", 'C', 15, 0}, {"VAT_CODE", 'N', 1, 0}, {"NETRECD", 'N', 8, 2}, {"VATRECD", 'N', 8, 2},
      {"NETPAID", 'N', 8, 2},  {"VATPAID", 'N', 8, 2},  {"NL_NO", 'N', 3, 0},   {"BANK_REC", 'N', 2, 0}};
  for (const auto& f : fields) {
    layout.fields.push_back({f.name, f.type, layout.record_length, f.width, f.decimals});
    layout.record_length += f.width;
  }
  return layout;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::MemoryFileSystem fs;
  static const dbase::RecordLayout layout = cash_book_layout();
  dbase::set_file_system(&fs);
  // Damaged files are the normal case here, so reported errors are swallowed.
  dbase::set_error_handler([](int, const std::vector<std::string>&) {});
  // The file system outlives a run; clearing it keeps one input from seeing files left by the
  // previous one.
  fs.files.clear();
  fs.files["F.NDX"] = std::make_shared<std::string>(reinterpret_cast<const char*>(data), size);
  auto index = dbase::Index::open("F.NDX", layout);
  if (!index) return 0;
  std::string why;
  (void)index->check(&why);
  // Damaged links may form a loop, so the walks are capped. The count carries over: after 40 steps
  // forward, up to 199960 remain for going back.
  long n = 0;
  for (long r = index->first(); r > 0 && n < 100000; r = index->next()) ++n;
  for (long r = index->last(); r > 0 && n < 200000; r = index->prev()) ++n;
  (void)index->seek(index->key_from_number(3));
  (void)index->seek(index->key_from_text("A"));
  std::string record(layout.record_length, ' ');
  std::string key;
  // The key expression comes from the input and may fail on this blank record; only a key that was
  // made is inserted and then removed.
  if (index->make_key(record.data(), key) == 0) {
    (void)index->insert(key, 1);
    (void)index->remove(key, 1);
  }
  return 0;
}
