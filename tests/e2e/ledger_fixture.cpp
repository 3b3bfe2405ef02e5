/*
 * Makes ledgers by running the setup tool as a separate program, opens them in this process
 * through the table library, and parses raw .DBF bytes without that library, so a test can compare
 * the two views. A session works on state the whole process shares: the working folder, the
 * library's error handler and its selected table. Sessions must therefore not overlap, and the
 * methods that work on a table select it before they use it.
 */
#include "tests/e2e/ledger_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>

#include "ledger/ledger.h"
#include "tests/e2e/harness.h"
#include "tests/fixtures/ledger_records.h"

namespace e2e {

testing::AssertionResult make_ledger(const std::string& dir, std::vector<std::string> options) {
  options.push_back(dir);
  std::string printed;
  testing::AssertionResult made = run_to_end(Launch(setup_path()).with_args(options), 0, &printed);
  if (!made) return made << "\nvarnholt-setup printed: " << printed;
  return testing::AssertionSuccess();
}

LedgerSession::LedgerSession(const std::string& dir) {
  char here[PATH_MAX];
  // On failure open_ stays false, so close() does nothing, and the -1 makes error_codes() show
  // that the folder was never entered.
  if (getcwd(here, sizeof here) == nullptr || chdir(dir.c_str()) != 0) {
    codes_.push_back(-1);
    return;
  }
  previous_dir_ = here;
  // Set before the tables are opened, so that failures in opening are collected too. The handler
  // holds this object's address, so close() must take it away before the object dies.
  dbase::set_error_handler(
      [this](int code, const std::vector<std::string>&) { codes_.push_back(code); });
  ledger::open_ledger();
  // What a test writes to set its ledger up is the ledger it starts from, as the set-up tool's
  // content is: no entry of the audit trail, which stays as small as a new ledger's.
  ledger::detach_audit_log();
  open_ = true;
}

LedgerSession::~LedgerSession() { close(); }

// A second call, such as the destructor's after an explicit close(), returns at once. The tables
// are closed while the handler still stands, so failures in closing reach codes_ as well.
void LedgerSession::close() {
  if (!open_) return;
  ledger::close_ledger();
  dbase::set_error_handler(nullptr);
  if (chdir(previous_dir_.c_str()) != 0) codes_.push_back(-1);
  open_ = false;
}

int LedgerSession::add_item(const CashItem& item) {
  if (fixtures::append_item(item) != 0) return -1;
  return dbase::flush();
}

int LedgerSession::add_name(const std::string& name, int cash_book, int nominal) {
  if (fixtures::append_name(name, cash_book, nominal) != 0) return -1;
  return dbase::flush();
}

int LedgerSession::add_options_record(int option, const std::string& your_name) {
  using namespace ledger;
  dbase::select_table(OPTION1);
  // Reading the selection back shows whether the table could be selected; without this the record
  // could go to another table.
  if (dbase::selected_table() != OPTION1) return -1;
  (void)dbase::go_record(0);
  (void)dbase::write_field_integer(OPTION, option);
  (void)dbase::write_field(YOURN, your_name);
  if (dbase::append() != 0) return -1;
  return dbase::flush();
}

int LedgerSession::mark(int table, long record, bool deleted) {
  dbase::select_table(table);
  if (dbase::selected_table() != table || dbase::go_record(record) != 0) return -1;
  if ((deleted ? dbase::mark_deleted() : dbase::recall()) != 0) return -1;
  return dbase::flush();
}

// Looks through the open tables for the one that owns the index number, rebuilds the key from the
// record's present bytes, and removes that key and record number from the index alone. Returns -1
// if no open table has the index.
int LedgerSession::drop_entry(int index, long record) {
  for (int t : {ledger::OPTION1, ledger::CASHB1, ledger::NAMES1}) {
    dbase::Table* table = dbase::table_object(t);
    if (!table) continue;
    dbase::select_table(t);
    for (const dbase::IndexInfo& info : dbase::table_indexes()) {
      if (info.number != index) continue;
      std::vector<char> bytes(table->layout().record_length);
      if (dbase::go_record(record) != 0) return -1;
      std::copy(table->buffer(), table->buffer() + bytes.size(), bytes.begin());
      for (const auto& open : table->indexes()) {
        // The number is known only to the list of infos, so the index object itself is found by
        // its file name.
        if (open->file_name() != info.name) continue;
        std::string key;
        if (open->make_key(bytes.data(), key) != 0 || open->remove(key, static_cast<std::uint32_t>(record)) != 0)
          return -1;
        return open->flush();
      }
    }
  }
  return -1;
}

long LedgerSession::count(int table) {
  dbase::select_table(table);
  return dbase::selected_table() == table ? dbase::record_count() : -1;
}

std::string LedgerSession::check(int table) {
  dbase::select_table(table);
  if (dbase::selected_table() != table) return "table not open";
  std::string why;
  return dbase::check_indexes(&why) == 0 ? "ok" : why;
}

std::vector<std::string> LedgerSession::walk(int table, int index, dbase::FieldHandle field) {
  std::vector<std::string> texts;
  dbase::select_table(table);
  if (dbase::selected_table() != table) return texts;
  // The earlier index is put back after the walk, so that a walk does not change the order later
  // calls see.
  const int previous = dbase::select_index(index);
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) texts.emplace_back(dbase::field_text(field));
  dbase::select_index(previous);
  return texts;
}

std::vector<long> LedgerSession::walk_records(int table, int index) {
  std::vector<long> records;
  dbase::select_table(table);
  if (dbase::selected_table() != table) return records;
  const int previous = dbase::select_index(index);
  for ((void)dbase::go_top(); !dbase::at_eof(); (void)dbase::skip(1)) records.push_back(dbase::record_number());
  dbase::select_index(previous);
  return records;
}

namespace {

long little_endian(const std::string& bytes, std::size_t at, int size) {
  long value = 0;
  // Starts at the highest byte: 2C 01 gives 1, then 1 * 256 + 44 = 300. The cast keeps bytes from
  // 80 hex up from counting as negative.
  for (int i = size - 1; i >= 0; --i) value = value * 256 + static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

DbfImage read_dbf(const std::string& path) {
  DbfImage image;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as empty and ends here too, with valid still false.
  if (bytes.size() < 32) return image;
  image.header_count = little_endian(bytes, 4, 4);
  image.file_size = static_cast<long>(bytes.size());
  const long header_length = little_endian(bytes, 8, 2);
  image.header_length = header_length;
  image.record_length = static_cast<int>(little_endian(bytes, 10, 2));
  const long end = header_length + image.header_count * image.record_length;
  // Checked before any record is cut out. With a header of 129 bytes and 3 records of 50, end is
  // 279: a file of 279 bytes is valid without an end mark, one of 278 is not valid.
  if (image.record_length <= 0 || end > static_cast<long>(bytes.size())) return image;
  for (long i = 0; i < image.header_count; ++i) {
    image.records.push_back(bytes.substr(header_length + i * image.record_length, image.record_length));
  }
  image.end_mark = end < static_cast<long>(bytes.size()) && bytes[end] == '\x1a';
  image.valid = true;
  return image;
}

std::vector<DbfImage> read_tables(const std::string& dir) {
  std::vector<DbfImage> images;
  for (const char* file : kTableFiles) images.push_back(read_dbf(dir + "/" + file));
  return images;
}

std::vector<std::string> live_records(const DbfImage& image) {
  std::vector<std::string> live;
  for (const std::string& record : image.records)
    if (record[0] == ' ') live.push_back(record);
  return live;
}

std::string record_field(const std::string& record, int offset, int width) {
  // A field that would run past the record gives an empty string, not a shortened one.
  if (offset + width > static_cast<int>(record.size())) return {};
  return record.substr(offset, width);
}

}  // namespace e2e
