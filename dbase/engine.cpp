/*
 * Keeps the process's open tables and indexes in one shared state and offers plain functions that
 * work on them by number. Opening a table or index gives it the next number, its position in a
 * vector, which stays valid until close_all() empties both vectors. Navigation, seeking and record
 * changes go to the selected table, so open_table() or select_table() comes first; without a
 * selection they quietly return a failure value. Field calls instead carry a handle that names its
 * own table, so they work whatever is selected.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "dbase/dbase.h"
#include "dbase/file_io.h"
#include "dbase/numeric.h"

namespace dbase {
namespace {

// Ties a program-wide index number to the table that owns the index. The Index object itself
// belongs to the table; this holds numbers alone, so it must be dropped together with the tables.
struct IndexSlot {
  int table;
  int position;  // in the table's indexes()
};

// One instance serves the whole process, and nothing here guards it against use from several
// threads at once.
struct Engine {
  std::vector<std::unique_ptr<Table>> tables;  // table number -> table (nullptr once closed)
  std::vector<IndexSlot> indexes;              // index number -> where it is
  // A table number, or -1 when nothing is selected; table_at() turns -1 into nullptr.
  int selected = -1;
  int read_lock_mode = 0;
  bool read_only = false;  // tables opened from now on are opened for reading only
  // The buffer behind field_text(): up to 256 characters and the closing NUL.
  char text[257] = {};
};

Engine& engine() {
  static Engine e;
  return e;
}

// Changes ASCII letters alone, whatever the locale, so table and index names compare the same way
// everywhere.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Accepts any number: -1, or one past the end, gives nullptr instead of reading outside the
// vector.
Table* table_at(int n) {
  Engine& e = engine();
  return n >= 0 && n < static_cast<int>(e.tables.size()) ? e.tables[n].get() : nullptr;
}

Table* selected() { return table_at(engine().selected); }

// Resolves a handle afresh on each call. The field number is checked against the table's present
// layout, because a handle kept across close_all() can meet a different table under the same
// number.
Table* field_table(FieldHandle f) {
  Table* t = f.valid() ? table_at(f.table) : nullptr;
  return t && f.field < static_cast<int>(t->layout().fields.size()) ? t : nullptr;
}

// An operation on the selected table when none is selected does nothing.
#define WITH_SELECTED(fail)      \
  Table* t = selected();         \
  if (!t) return fail

}  // namespace

Table* table_object(int table) { return table_at(table); }

// A table that is already open is selected again rather than opened twice, and keeps the access
// mode it was opened with. Failure returns -1 and leaves the earlier selection in place.
int open_table(std::string_view name, bool lock) {
  Engine& e = engine();
  const std::string wanted = upper(name);
  for (std::size_t n = 0; n < e.tables.size(); ++n) {
    Table* t = e.tables[n].get();
    if (t && t->name() == wanted) {
      // The lock is taken before the selection changes, so a refused lock leaves the selection
      // alone.
      if (lock && t->hold_file_lock() != 0) return -1;  // reported, or the wait given up
      e.selected = static_cast<int>(n);
      return e.selected;
    }
  }
  const std::string path = find_file_nocase(wanted + ".DBF");
  // In read-only mode the lock request is not passed on; it matters just for the normal open.
  std::unique_ptr<Table> t = e.read_only ? Table::open_read_only(path) : Table::open(path, lock);
  if (!t) return -1;
  e.tables.push_back(std::move(t));
  e.selected = static_cast<int>(e.tables.size()) - 1;
  return e.selected;
}

void set_read_only(bool read_only) { engine().read_only = read_only; }
bool read_only() { return engine().read_only; }

// Returns the previous selection so that a caller can switch tables and switch back. An unknown
// number changes nothing.
int select_table(int table) {
  Engine& e = engine();
  const int previous = e.selected;
  if (table_at(table)) e.selected = table;
  return previous;
}

int selected_table() { return engine().selected; }

// Goes on closing after a failure, so one bad table does not keep the others open; the result is
// -1 if at least one close failed. The numbers start again from 0 afterwards, which makes old
// table and index numbers meaningless.
int close_all() {
  Engine& e = engine();
  int result = 0;
  for (auto& t : e.tables)
    if (t && t->close() != 0) result = -1;
  e.tables.clear();
  e.indexes.clear();
  e.selected = -1;
  return result;
}

// Looks through the indexes of all open tables, not just those of the selected one. The name is
// given without its extension, in either case.
int find_index(std::string_view name) {
  Engine& e = engine();
  const std::string wanted = upper(name);
  for (std::size_t n = 0; n < e.indexes.size(); ++n) {
    Table* t = table_at(e.indexes[n].table);
    if (t && t->indexes()[e.indexes[n].position]->name() == wanted) return static_cast<int>(n);
  }
  return -1;
}

int open_index(std::string_view name) {
  const int existing = find_index(name);
  // An index found by name gives back its number at once; neither the selected table nor its
  // selected index changes.
  if (existing >= 0) return existing;
  Engine& e = engine();
  Table* t = selected();
  if (!t) {
    report_error(kErrNoDatabase, {upper(name) + ".NDX"});
    return -1;
  }
  // The index is opened against the selected table's layout and follows that table's read-only
  // state, not the engine's current setting.
  std::unique_ptr<Index> index = Index::open(find_file_nocase(upper(name) + ".NDX"), t->layout(), t->read_only());
  if (!index) return -1;
  // Ownership moves to the table here. A number is given out below only once the table has
  // accepted the index, so a failed attach leaves no slot behind.
  const int position = t->attach_index(std::move(index));
  if (position < 0) return -1;
  t->select_index(position);
  e.indexes.push_back({e.selected, position});
  return static_cast<int>(e.indexes.size()) - 1;
}

// Makes an index the selected table's current one. An index of another table, or a number such as
// -1, selects no index at all. The return value is the earlier index number, for restoring.
int select_index(int index) {
  Engine& e = engine();
  WITH_SELECTED(-1);
  const int previous = selected_index();
  if (index >= 0 && index < static_cast<int>(e.indexes.size()) && e.indexes[index].table == e.selected)
    t->select_index(e.indexes[index].position);
  else
    t->select_index(-1);
  return previous;
}

// The table knows its current index by position, so the slots are searched for the program-wide
// number. With no match the answer is -1.
int selected_index() {
  Engine& e = engine();
  WITH_SELECTED(-1);
  for (std::size_t n = 0; n < e.indexes.size(); ++n)
    if (e.indexes[n].table == e.selected && e.indexes[n].position == t->selected_index())
      return static_cast<int>(n);
  return -1;
}

std::vector<IndexInfo> table_indexes() {
  Engine& e = engine();
  std::vector<IndexInfo> out;
  Table* t = selected();
  if (!t) return out;
  for (std::size_t n = 0; n < e.indexes.size(); ++n) {
    if (e.indexes[n].table != e.selected) continue;
    const Index& index = *t->indexes()[e.indexes[n].position];
    out.push_back({static_cast<int>(n), index.name() + ".NDX", index.key_type()});
  }
  return out;
}

// Hands the visitor a key value and record number for the entries of one index. Keys of type 'C'
// have no numeric value, so the visitor gets 0.0 for them and must go by the record number. An
// unknown index returns -1 without a visit.
int visit_index_entries(int index, const std::function<bool(double, long)>& visit) {
  Engine& e = engine();
  if (index < 0 || index >= static_cast<int>(e.indexes.size())) return -1;
  Table* t = table_at(e.indexes[index].table);
  if (!t) return -1;
  Index& ix = *t->indexes()[e.indexes[index].position];
  const bool numeric = ix.key_type() != 'C';
  return ix.visit_entries([&](std::string_view key, std::uint32_t recno) {
    return visit(numeric ? Index::key_number(key) : 0.0, static_cast<long>(recno));
  });
}

long count_index_entries(int index) {
  Engine& e = engine();
  if (index < 0 || index >= static_cast<int>(e.indexes.size())) return -1;
  Table* t = table_at(e.indexes[index].table);
  if (!t) return -1;
  return t->indexes()[e.indexes[index].position]->count_entries();
}

// With no table selected these moves return -1, while at_eof() is true and at_bof() false, so a
// loop that runs until at_eof() stops at once.
int go_top() { WITH_SELECTED(-1); return t->top(); }
int go_bottom() { WITH_SELECTED(-1); return t->bottom(); }
int go_record(long n) { WITH_SELECTED(-1); return t->go(n); }
int skip(long n) { WITH_SELECTED(-1); return t->skip(n); }
bool at_eof() { WITH_SELECTED(true); return t->eof(); }
bool at_bof() { WITH_SELECTED(false); return t->bof(); }
long record_number() { WITH_SELECTED(0); return t->recno(); }
long record_count() { WITH_SELECTED(0); return t->record_count(); }
bool is_deleted() { WITH_SELECTED(false); return t->deleted(); }
int seek_number(double value) { WITH_SELECTED(-1); return t->seek_number(value); }
int seek_text(std::string_view text) { WITH_SELECTED(-1); return t->seek_text(text); }
int seek_date(std::string_view date) { WITH_SELECTED(-1); return t->seek_date(date); }

FieldHandle field_by_name(std::string_view name) {
  Table* t = selected();
  if (!t) {
    report_error(kErrNoDatabase, {"When Calling 'field_by_name()'"});
    return {};
  }
  const FieldInfo* f = t->layout().find(name);
  if (!f) {
    // The shown name is cut to 10 characters, the longest a dBASE field name can be.
    report_error(kErrFieldName, {upper(name.substr(0, 10))});
    return {};
  }
  // The field number is the distance of the found entry from the start of the fields vector. The
  // handle keeps numbers, not pointers.
  return {static_cast<short>(engine().selected), static_cast<short>(f - t->layout().fields.data())};
}

// The result lives in the shared buffer and is overwritten by the next call, so a caller that
// needs two values must copy the first. A handle that does not resolve gives "".
const char* field_text(FieldHandle f) {
  char* text = engine().text;
  text[0] = '\0';
  if (Table* t = field_table(f)) {
    const std::string_view v = t->field_text(f.field);
    const std::size_t n = v.size() < 256 ? v.size() : 256;
    std::memcpy(text, v.data(), n);
    text[n] = '\0';
  }
  return text;
}

long field_integer(FieldHandle f) {
  Table* t = field_table(f);
  return t ? whole_number(t->field_number(f.field)) : 0;
}

double field_number(FieldHandle f) {
  Table* t = field_table(f);
  return t ? t->field_number(f.field) : 0;
}

int field_width(FieldHandle f) {
  Table* t = field_table(f);
  return t ? t->layout().fields[f.field].width : 0;
}

int field_decimals(FieldHandle f) {
  Table* t = field_table(f);
  return t ? t->layout().fields[f.field].decimals : 0;
}

char field_type(FieldHandle f) {
  Table* t = field_table(f);
  return t ? t->layout().fields[f.field].type : '\0';
}

// Points into the table's own edit buffer, not at a copy. The field has field_width() bytes there
// and no NUL after them, so writing more would run into the next field.
char* field_pointer(FieldHandle f) {
  Table* t = field_table(f);
  return t ? t->edit_buffer() + t->layout().fields[f.field].offset : nullptr;
}

int write_field(FieldHandle f, std::string_view text) {
  Table* t = field_table(f);
  return t ? t->write_field_text(f.field, text) : -1;
}

int write_field(FieldHandle f, double value) {
  Table* t = field_table(f);
  return t ? t->write_field_number(f.field, value) : -1;
}

// Goes through double, which holds whole numbers exactly up to 2^53.
int write_field_integer(FieldHandle f, long value) { return write_field(f, static_cast<double>(value)); }

int append() { WITH_SELECTED(-1); return t->append(); }
int write_record(long n) { WITH_SELECTED(-1); return t->write_record(n); }
int mark_deleted() { WITH_SELECTED(-1); return t->set_deleted(true); }
int recall() { WITH_SELECTED(-1); return t->set_deleted(false); }
int flush() { WITH_SELECTED(-1); return t->flush(); }
int lock_record(long n) { WITH_SELECTED(-1); return t->lock_record(n); }
int unlock_all() { WITH_SELECTED(-1); return t->unlock_all(); }
int read_lock_mode() { return engine().read_lock_mode; }
// Returns the old mode so that a caller can put it back.
int set_read_lock_mode(int mode) {
  const int previous = engine().read_lock_mode;
  engine().read_lock_mode = mode;
  return previous;
}
int pack(const std::function<bool(const char* record)>& keep_marked) {
  WITH_SELECTED(-1);
  return t->pack(keep_marked);
}
int reindex() { WITH_SELECTED(-1); return t->reindex(); }
int check_indexes(std::string* why) { WITH_SELECTED(-1); return t->check_indexes(why); }

}  // namespace dbase
