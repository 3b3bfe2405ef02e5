// The table library as the program calls it: tables, indexes and fields by small numbers,
// the selected table, and the operations with the results the screens and reports rely on.
//
// Ownership and lifetime: the library owns every open table, index and record buffer from
// open_table()/open_index() until close_all(). Callers hold only table numbers, index
// numbers and field handles. Every failure is reported through report_error() (error.h)
// before the call returns its failure result (-1, or a negative value). Every such result is
// [[nodiscard]]: a caller with no use for one (a seek whose record it judges by the key field
// it finds, a skip it follows with the end-of-file test) drops it visibly, with (void).
//
// A table number or field handle of -1 (a table that failed to open, a field that was not
// found) names nothing: every operation on it does nothing and returns a failure or a blank
// value, without reading or writing any file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/error.h"
#include "dbase/notice.h"
#include "dbase/table.h"
#include "dbase/waiting.h"

namespace dbase {

// A field: the table number and the field's position in that table.
struct FieldHandle {
  short table = -1;
  short field = -1;
  bool valid() const { return table >= 0 && field >= 0; }
};

struct IndexInfo {
  int number;        // index number
  std::string name;  // file name with extension, upper case: "CBA2.NDX"
  char key_type;     // 'C', 'N' or 'D'
};

// --- tables ------------------------------------------------------------------------------
// Opens NAME.DBF (name matched without regard to case) in the current directory, or only
// selects it when it is open already (taking the whole-file lock then if asked and not yet
// held). lock: hold the whole-file lock of the run, waiting while another process holds it.
// Returns the table number, or -1.
[[nodiscard]] int open_table(std::string_view name, bool lock = true);
// From now on, tables (and the indexes opened on them) are opened for reading only, for a
// tool that only reads: each table under a shared lock held from its opening, whatever lock
// asks, which other readers share and which keeps writers out (Table::open_read_only says
// what such an opening does with a pack or a change cut short). Tables open already stay
// as they were opened. false goes back to opening them for reading and writing.
void set_read_only(bool read_only);
bool read_only();
// Makes table the selected table; returns the previous one. A number naming no open table
// changes nothing.
int select_table(int table);
int selected_table();
// Writes what is pending, releases the locks and closes every table with its indexes.
[[nodiscard]] int close_all();

// --- indexes -----------------------------------------------------------------------------
// Opens NAME.NDX on the selected table; when an index of that name is open on any table,
// only returns its number. A newly opened index becomes its table's selected index.
// Returns the index number, or -1 (also when no table is selected: 240).
[[nodiscard]] int open_index(std::string_view name);
// The number of the open index of that name, or -1; reports nothing.
int find_index(std::string_view name);
// Orders the selected table by index (-1, or one not on that table: record-number order).
// Returns the previous index number.
int select_index(int index);
int selected_index();
// The selected table's open indexes in the order they were opened.
std::vector<IndexInfo> table_indexes();
// The entries of an open index in its order, read from the index alone: no record is loaded
// and no table moves. visit(key, record number) for each until it returns false; the key of
// a numeric or date index as its number, of a character index as 0. 0, or < 0 when the index
// cannot be read (reported) or names no open index.
[[nodiscard]] int visit_index_entries(int index,
                                      const std::function<bool(double key, long recno)>& visit);
// The number of entries of an open index, from the index alone (its blocks' counts; no record
// is loaded and no table moves). < 0 when the index cannot be read (reported) or names no
// open index.
[[nodiscard]] long count_index_entries(int index);

// --- position (selected table) ---------------------------------------------------------
// After go_top() the current record is the first in the order in force; on an empty table
// (or an index without entries) end of file is set and the buffer is blank.
[[nodiscard]] int go_top();
[[nodiscard]] int go_bottom();
// Makes record n current; n <= 0 blanks the buffer and leaves the position.
[[nodiscard]] int go_record(long n);
// Moves n records in the order in force: 0 moved, 1 stopped at the first record, 3 ran
// past the last (buffer blank, end of file set), < 0 error.
[[nodiscard]] int skip(long n = 1);
bool at_eof();
bool at_bof();
long record_number();  // the current record; record_count() + 1 at end of file
long record_count();
bool is_deleted();
// After a seek the current record is the first whose key is not less than the value sought
// (0 equal, 2 greater); when every key is smaller: 3, end of file, blank buffer. A number
// sought in a character index returns 3 at once and moves nothing. No index at all: 380.
[[nodiscard]] int seek_number(double value);
[[nodiscard]] int seek_text(std::string_view text);
[[nodiscard]] int seek_date(std::string_view ccyymmdd);

// --- fields ------------------------------------------------------------------------------
// The field of that name in the selected table (upper-cased, compared over at most 10
// characters); a name the table lacks reports 270 with the name and gives an invalid handle.
FieldHandle field_by_name(std::string_view name);
// The field's characters, terminated, in one buffer shared by every call: valid only until
// the next call.
const char* field_text(FieldHandle f);
long field_integer(FieldHandle f);  // blank reads as 0
double field_number(FieldHandle f);  // a date field gives its day number
int field_width(FieldHandle f);
int field_decimals(FieldHandle f);
char field_type(FieldHandle f);
// The field's bytes in the record buffer, for entry fields that edit in place (no changed
// mark: going to a record again drops such edits). nullptr for an invalid handle.
char* field_pointer(FieldHandle f);
// Replaces the field in the buffer (text blank-padded and cut; numbers right-aligned and
// rounded to the field's decimals, asterisks when too wide); the record is marked changed
// and is written before the position next moves, or at flush or close.
[[nodiscard]] int write_field(FieldHandle f, std::string_view text);
[[nodiscard]] int write_field(FieldHandle f, double value);
[[nodiscard]] int write_field_integer(FieldHandle f, long value);

// --- records (selected table) ----------------------------------------------------------
// The buffer as a new last record; every open index takes its keys (failed or not, the buffer
// no longer belongs to the record it was read from: nothing in it is stored over that one).
// Every read of this copy finds it at once; it reaches the file at the next flush().
[[nodiscard]] int append();
[[nodiscard]] int write_record(long n);  // the buffer to record n
[[nodiscard]] int mark_deleted();        // sets the current record's flag and writes it at once
[[nodiscard]] int recall();              // clears it and writes at once
[[nodiscard]] int flush();               // everything pending reaches the disk
[[nodiscard]] int lock_record(long n);   // waits while another process holds it
[[nodiscard]] int unlock_all();
// The locking mode for reads: kept for callers that save, set and restore it; reads never
// lock, since every table is held under its whole-file lock for the run.
int read_lock_mode();
int set_read_lock_mode(int mode);

// --- maintenance (selected table) ------------------------------------------------------
// Removes the records marked '*' (only those, and of those only the ones keep_marked does not
// keep: see Table::pack), rebuilds every open index.
[[nodiscard]] int pack(const std::function<bool(const char* record)>& keep_marked = {});
[[nodiscard]] int reindex();  // rebuilds every open index
// Checks every open index of the selected table against its records; 0, or -1 with *why.
[[nodiscard]] int check_indexes(std::string* why);

// The Table behind a table number, for tools and tests; nullptr for none.
Table* table_object(int table);

}  // namespace dbase
