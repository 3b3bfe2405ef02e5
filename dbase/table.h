// One open .DBF table: its file, its record buffer, its position and its indexes.
//
// Ownership: the engine (dbase.h) owns every Table; a Table owns its File, the mapping it reads
// records through and its Index objects. Positioning follows the selected index when there is one, record
// numbers otherwise.
//
// Buffer and position: recno() is the record in the buffer (0 when none). A changed buffer is
// written to its record before the position moves, at flush() and at close(); writing it
// moves the keys of every open index whose key changed. eof() is true after running past the
// last record (the buffer is then blank) or on an empty table; bof() after stopping at the
// first record when skipping back.
//
// Writes (table_flush.cpp): the records appended since the last flush(), the count that
// takes them in and every index block changed since stay in memory, where every read of
// this copy (moves, seeks, walks, checks) finds them, until flush() writes them all at once
// and makes the table reach the disk. A write of a counted record goes to the file at once.
// A flush that fails leaves the table and every index as the last flush left them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/change_log.h"
#include "dbase/file_io.h"
#include "dbase/index.h"
#include "dbase/pack_journal.h"
#include "dbase/record_layout.h"

namespace dbase {

class PackJournal;
struct PackFile;

struct FieldSpec {
  std::string name;
  char type;
  int width;
  int decimals;
};

// Results of skip() and seek().
enum MoveResult : int {
  kMoved = 0,         // skip: moved; seek: found an equal key
  kAtFirst = 1,       // skip: stopped at the first record
  kFoundAfter = 2,    // seek: no equal key; positioned on the next greater one
  kPastEnd = 3,       // ran past the last record / every key smaller: end of file, blank buffer
};

class Table {
 public:
  // Opens path; with lock_whole, holds the whole-file lock of the run (waiting while another
  // process holds it, see waiting.h); without, holds it only while reading the header. Either
  // way nothing is read before the lock is held, and the file locked is the one the name
  // stands for by then. Reports 120, 200, 260, 400 and returns nullptr on failure (nullptr
  // without a report when the wait was given up).
  [[nodiscard]] static std::unique_ptr<Table> open(const std::string& path, bool lock_whole);
  // Opens path for reading only, for a copy that writes nothing (a report from the command
  // line, a ledger on read-only media): the file is opened read-only and held from the start
  // under a shared lock of the run, waiting (waiting.h) while a writer holds it; other readers
  // share it, and a writer waits until it is let go. Nothing is ever written through it, so
  // what an opening under the exclusive lock would mend is left as it stands and said: a pack
  // cut short beside the table is reported (a notice, then 120) and the table is not opened;
  // the change flag found set is said in a notice, and every index attached is then checked
  // against the records instead of being rebuilt (attach_index). Other failures as open().
  [[nodiscard]] static std::unique_ptr<Table> open_read_only(const std::string& path);
  // What open_to_check found of a table's state.
  struct CheckState {
    bool held = false;     // another process holds the table: nothing was read
    std::string fault;     // why the header was refused, in figures where it can say
    PackCutShort pack = PackCutShort::kNone;  // the journal of a pack cut short is beside it
    bool change_cut_short = false;            // the change flag is set (see write_change_flag)
    long stored = 0;       // the whole records the file holds after its header
  };
  // Opens path to be checked, changing nothing: for reading only, under a shared lock tried
  // once, without finishing or undoing a pack cut short, removing a leftover or rebuilding an
  // index; what it finds of those is in *state. When another process holds the table it
  // returns nullptr with state->held and reports nothing; other failures are reported as by
  // open(). Indexes attached to it must be opened read only (Index::open), and every check
  // reads only: nothing may write through it.
  [[nodiscard]] static std::unique_ptr<Table> open_to_check(const std::string& path, CheckState* state);
  // Creates a new empty table (fails, reported 100, if path exists). 0 or < 0.
  [[nodiscard]] static int create(const std::string& path, const std::vector<FieldSpec>& fields);
  ~Table();

  const std::string& name() const { return name_; }            // "CASHB1"
  const std::string& file_name() const { return file_name_; }  // "CASHB1.DBF"
  const std::string& path() const { return path_; }
  const RecordLayout& layout() const { return layout_; }
  // Opened by open_read_only(): its indexes are to be opened read only too.
  bool read_only() const { return read_only_; }

  long recno() const { return recno_; }
  long record_count() const { return count_; }
  // The whole records the file holds after its header, counted or not (0 if it cannot tell).
  long stored_records();
  // The header's length in bytes, as the file gives it.
  int header_length() const { return header_length_; }
  // Reads record recno, counted or not (1..stored_records()), into out (record_length bytes),
  // moving nothing: for checks of what lies past the count. 0 or < 0 (reported).
  [[nodiscard]] int read_stored_record(long recno, char* out);
  // Checks the file against the table format: the header's length against its fields, the
  // 0x0D that ends the field descriptors, each field's name (a letter, then letters, digits
  // and '_', no two alike), its width and decimals for its type (a memo field also needs its
  // memo file beside the table), and the deletion flag of every counted record (a blank or
  // '*'). Reads only. 0, or -1 with *why.
  [[nodiscard]] int check_format(std::string* why);
  // For a table from open_to_check only: n (from the count to stored_records()) is taken as
  // the record count by the checks that follow, as though the header counted n, so that
  // indexes that hold records past the count can be checked against them. Writes nothing.
  // 0, or -1 when n is out of that range.
  [[nodiscard]] int count_for_check(long n);
  // Makes the header count n records, n from past the count to stored_records(): the one
  // write is the header's count (and date), made durable; no record is written. The whole-file
  // lock must be held. 0, or < 0 (reported) with the header as it was.
  [[nodiscard]] int correct_count(long n);
  // The file name of the first open index that holds an entry of record recno (one past the
  // count, whole in the file) under the key of that record's bytes, or "" when none does.
  std::string index_holding(long recno);
  // The exclusive whole-file lock of the run is held (opened with lock_whole, or
  // hold_file_lock()), so that no other copy can be writing beside this one. The shared lock
  // of open_to_check() or open_read_only() is not it: other readers hold it too, and a copy
  // that only reads writes and removes nothing.
  bool holds_lock() const { return locked_ && !checking_ && !read_only_; }
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool deleted() const { return !buffer_.empty() && buffer_[0] == '*'; }

  // The change flag was found set when the table was opened (a copy died during a change):
  // every index attached to it under the lock is rebuilt from the records as it is attached.
  bool mending() const { return mending_; }
  // Says that one of the table's indexes is not attached (it did not open), so that it has not
  // been mended: while mending(), the change flag then stays set in the file when the table
  // closes, and the next opening rebuilds every index again.
  void index_left_unmended();

  // Indexes, in the order they were opened. Returns the index's position in indexes(). On a
  // table opened read only whose change flag is set, the index is checked against the
  // records first, and one that does not agree with them is not attached: 330 is reported
  // with its file name and why, and the result is -1.
  [[nodiscard]] int attach_index(std::unique_ptr<Index> index);
  const std::vector<std::unique_ptr<Index>>& indexes() const { return indexes_; }
  int selected_index() const { return selected_; }  // position in indexes(), -1 for none
  int select_index(int position);                   // returns the previous one

  // Positioning. Each writes a changed buffer first. Return 0 or a MoveResult, < 0 on error.
  [[nodiscard]] int go(long recno);  // recno <= 0 blanks the buffer and leaves the position
  [[nodiscard]] int top();
  [[nodiscard]] int bottom();
  [[nodiscard]] int skip(long n);
  // Seeks in the selected index (the most recently opened one when none is selected):
  // kMoved on an equal key, kFoundAfter on the next greater, kPastEnd when every key is
  // smaller. No index: 380. A number on a character index returns kPastEnd at once and
  // moves nothing; so does a text on a numeric one.
  [[nodiscard]] int seek_number(double value);
  [[nodiscard]] int seek_text(std::string_view text);
  [[nodiscard]] int seek_date(std::string_view ccyymmdd);

  // The buffer (deletion flag first). Field access by position in layout().fields.
  const char* buffer() const { return buffer_.data(); }
  // The buffer for editing in place (entry fields): such edits do not mark the record
  // changed, so going to a record again drops them; write_record() or append() store them.
  char* edit_buffer() { return buffer_.data(); }
  std::string_view field_text(int field) const;
  double field_number(int field) const;  // a date field gives its day number
  [[nodiscard]] int write_field_text(int field, std::string_view text);
  [[nodiscard]] int write_field_number(int field, double value);
  void blank_buffer();

  // Writes a changed buffer to its record now (keys moved), whole or not at all. 0 or < 0;
  // either way the buffer is no longer marked changed.
  [[nodiscard]] int write_changed();
  // Writes the buffer to record recno (1..count) and makes it current. 0 or < 0; on failure
  // nothing is written and the buffer is no longer marked changed.
  [[nodiscard]] int write_record(long recno);
  // Adds the buffer as record count+1; every open index takes its keys. The record, the count
  // and the index blocks reach the file at the next flush() (after a great many appends, the
  // append flushes those before it first). 0, or < 0 with the table and every index exactly
  // as before (as at the last flush, when the flush it made first failed). Either way the
  // buffer no longer belongs to the record it was read from, so nothing written into it is
  // stored over that record.
  // A whole record already past the count is written over only when it is the one that an
  // add cut short leaves: no open index refers to it. Records past the count that an index
  // refers to, or more than one, are records a wrong header does not count: the add is then
  // refused with a notice, and nothing is written.
  [[nodiscard]] int append();
  // Adds n records (n * record length bytes, deletion flag first), kept as append() keeps
  // them; every open index takes their keys, unless update_indexes is false, when the caller
  // must reindex before the indexes are used. For bulk loading: nothing reaches the disk until
  // flush(). Refused as append() is over records past the count.
  [[nodiscard]] int append_batch(const char* records, long n, bool update_indexes = true);
  // Sets or clears the deletion flag of the current record and writes it at once.
  [[nodiscard]] int set_deleted(bool marked);
  // Writes everything pending and makes it reach the disk: the indexes' changed blocks, the
  // records appended and the count that takes them in, then one sync of the table (the
  // indexes are synced at close(); until then the change flag stays set, so that a crash
  // has them rebuilt). 0, or < 0 (reported) with the table and every index as the last flush
  // left them.
  [[nodiscard]] int flush();
  [[nodiscard]] int lock_record(long recno);
  [[nodiscard]] int unlock_all();
  // Takes the whole-file lock of the run if it is not held yet (waiting while another process
  // holds it). Once it is held, everything known of the files is read again: the header and
  // count, and every open index (opened again, since another copy may have replaced it); the
  // buffer is then blank with no record current, and a change to an unlocked buffer is lost.
  // 0, or -1 (reported, or given up through the wait handler).
  [[nodiscard]] int hold_file_lock();

  // Removes the records whose flag is '*' (any other flag byte is a live record, kept as it
  // is) into a new file renamed over the old one; rebuilds the indexes. Refused, with a
  // notice, while records past the count stop it (see append()). keep_marked, when given, is
  // asked of each marked record (its bytes, flag first): true keeps it, marked, in its place
  // among the live ones.
  [[nodiscard]] int pack(const std::function<bool(const char* record)>& keep_marked = {});
  // Rebuilds every open index from the records. Refused, with a notice, while an index refers
  // to the record past the count: rebuilt from the counted records, the indexes would let the
  // next add write over it.
  [[nodiscard]] int reindex();
  // Rebuilds indexes()[position] alone from the records. 0 or < 0 (reported).
  [[nodiscard]] int rebuild_index(std::size_t position);
  // Makes the index at path again from the records with expression, replacing whatever
  // stands there (nothing, or a file that does not open or fails its check): the new file is
  // written beside it and renamed over it, so that a failure or a crash leaves the old file
  // or the new one whole. It is then attached as the last of indexes(). Returns its position,
  // or < 0 (reported) with nothing attached and the file at path as it was; when only making
  // the rename durable fails (reported), the new index is in place and attached.
  [[nodiscard]] int make_index(const std::string& path, std::string_view expression);
  // Consistency check of every open index against the records: counts, order, and that each
  // record's key is where the index has it. Returns 0, or -1 with *why.
  [[nodiscard]] int check_indexes(std::string* why);
  // The same check of indexes()[position] alone: 0, or -1 with *why (without the index's
  // name). Reads only.
  [[nodiscard]] int check_index(std::size_t position, std::string* why);

  [[nodiscard]] int close();

  // The log told of every change of the table's records from now on (change_log.h), or
  // nullptr for none. Not owned; it must stay until it is replaced or the table is closed.
  // With a log, every change sets the change flag before it is told (not only a change of
  // keys), a change the log refuses is not written, and flush() makes the log durable before
  // it writes the changes (the flag is cleared when the table is closed). Without one the table
  // behaves as though logs did not exist.
  void set_change_log(ChangeLog* log) { change_log_ = log; }
  ChangeLog* change_log() const { return change_log_; }

 private:
  Table() = default;
  void set_path(const std::string& path);  // path_, file_name_ and name_
  // Locks the file the name stands for once the lock is held (see table.cpp). 0 or -1.
  int acquire_file_lock();
  // What open() and open_read_only() do once the lock is taken: the header, and the buffer.
  int finish_opening();
  // Opened read only: refuses (a notice, 120; -1) a table whose pack a crash cut short. 0
  // when there is none.
  int refuse_pack_cut_short();
  // Reads the header and record count; after the first time the fields must not differ.
  int read_header(bool first);
  int read_record(long recno, char* out);
  // Record recno from pending_ (one appended since the last flush). read_record looks there
  // before the mapping: such a record is not in the file yet.
  int read_pending(long recno, char* out) const;
  // Asks the processor to fetch record recno's bytes when they are mapped; reads nothing.
  void prefetch_record(long recno) const;
  // Writes record recno: into pending_ for one appended since the last flush, else to the file
  // (keeping the file's bytes before the first write since the last flush, unless told not to).
  int write_raw(long recno, const char* record, bool keep = true);
  // The record count (and the date of the update) in the header.
  int write_count();
  // Sets or clears the change flag of the header (byte 14): set, and made durable, before the
  // first write of a change that leaves the indexes out of step with the records until the
  // change is whole (ensure_flag_durable); cleared when the table is closed and every index
  // has reached the disk (and kept set while the indexes are being mended, or when a change
  // could not be taken back), so that a copy that finds it set after a crash mends the
  // indexes as it opens them. Writes only when the flag changes.
  int write_change_flag(bool changing);
  int ensure_flag_durable();
  // Clears the flag again when only the change just refused set it (head: the header before).
  void release_flag(const unsigned char* head);
  void keep_change_flag();
  // Writes header bytes 1..14 as they were before a change (saved), on the way back from it.
  int restore_head(const unsigned char* saved);
  // A record changed from before to after in the file and in every index whose key changed,
  // whole or not at all. 0 or < 0 (reported).
  int store_record(long recno, const char* before, const char* after);
  // Record recno in the file (not the cache) holds bytes; false when it cannot be read.
  bool stored_bytes_are(long recno, const char* bytes);
  // Rebuilds indexes_[from..] from the records, each on its own. 0 or < 0 (reported).
  int rebuild_indexes(std::size_t from);
  // rebuild_indexes while mending: an index whose rebuild fails (a full disk) is still as the
  // crash left it, so the change flag stays set (unsure_) for a later opening to try again.
  [[nodiscard]] int mend_indexes(std::size_t from);
  // What flush() keeps in memory until it writes (table_flush.cpp).
  long pending_records() const { return static_cast<long>(pending_.size() / layout_.record_length); }
  long written_records() const { return count_ - pending_records(); }
  // Before the first record appended since the last flush: refuses (as append() says) over
  // records past the count, and keeps what the new records will be written over.
  int begin_tail();
  // The appends made since the last flush are too many to keep: flush() them first.
  bool too_much_pending(std::size_t more) const;
  int keep_rewritten(long recno);
  // After a flush that failed part way: the files and this copy as the last flush left them.
  void roll_back_flush(const unsigned char* head);
  // With the change flag found set under the lock: cuts off the records past the count that a
  // flush cut short left (more than one), and brings down a count that took in records the
  // file does not hold. 0 or < 0 (reported).
  int cut_unfinished_change();
  int load(long recno);
  void to_end();
  int to_edge(bool last);
  int load_from_index(long recno);
  Index* seek_index();
  int seek_key(Index& index, const std::string& key);
  // The keys of every record for indexes_[x], in record-number order. 0, or < 0 reported
  // (1000 with the index's name when they do not fit in memory).
  int collect_keys(std::size_t x, std::vector<Index::Entry>& keys);
  int report_write_failure();
  // Whether the records past the count (stored - count of them) stop an add, a pack or a
  // rebuild of the indexes: one that an open index refers to, or (but for a rebuild) more than
  // one. Says so in a notice, and returns true, when they do. Allocates nothing when they do
  // not.
  enum class Stopped { kAdd, kPack, kReindex };
  bool uncounted_stop(long stored, Stopped what);
  // Says at the opening that records past the count cannot be used and none can be added.
  void tell_uncounted(long stored);
  // tell_uncounted() once, under the lock, when an open index refers to the one record past
  // the count.
  void tell_if_referred();
  // The end of a pack (table_pack_commit.cpp): 0, -1 after a reported failure, or
  // kPackNotCommitted when nothing was renamed and the caller abandons the new files.
  static constexpr int kPackNotCommitted = -2;
  int put_pack_in_place(std::unique_ptr<File>& out, PackJournal& journal,
                        std::vector<PackFile>& files, long live, int header_length);
  // Forgets everything known of the file's bytes (the mapping, the window): the file may have
  // been replaced, or written other than through write_raw.
  void cache_drop();
  // The file's bytes from offset (n of them) were written or cut off other than through
  // write_raw: its length is asked again before a record from there on is read.
  void drop_pages(std::uint64_t offset, std::size_t n);
  // read_record's way when the record lies past what the mapping is known to hold, or when
  // the file cannot be mapped (table.cpp).
  int read_unmapped(std::uint64_t offset, char* out);
  int read_through_window(std::uint64_t offset, char* out);
  int lost_record();

  std::string path_, name_, file_name_;
  std::unique_ptr<File> file_;
  RecordLayout layout_;
  int header_length_ = 0;
  long count_ = 0;
  long recno_ = 0;         // the position
  long buffer_recno_ = 0;  // the record the buffer holds; 0 after blanking
  bool eof_ = true, bof_ = false, changed_ = false, locked_ = false;
  bool checking_ = false;    // opened by open_to_check: nothing is ever written
  bool read_only_ = false;   // opened by open_read_only: nothing is ever written either
  std::string header_fault_;  // why read_header last refused the header
  // Header bytes 0..14 as they are in the file; byte 14 is the change flag.
  unsigned char head_[15] = {};
  // The change flag was found set: a copy died during a change, and every index opened on
  // the table is rebuilt from the records before it is used. The flag stays set in the file
  // until the table is closed, and then too unless every index was rebuilt (unsure_).
  bool mending_ = false;
  // A failed change could not be taken back whole (keep_change_flag), or an index could not
  // be mended (a rebuild failed, an index did not open): the flag stays set until a later
  // opening has rebuilt the indexes.
  bool unsure_ = false;
  // The opening has said that an index refers to the record past the count (attach_index).
  bool uncounted_told_ = false;
  // The file's length as our last flush left it (-1: not known; ask the file).
  long long end_size_ = -1;
  // Since the last flush: the records appended, one after the other (count_ counts them); the
  // file's bytes from where the first of them goes to its end, and its length then (what a
  // flush that fails puts back); whether the flush began to write them; the file's bytes of
  // each counted record written since.
  std::vector<char> pending_;
  std::vector<char> tail_;
  long long tail_size_ = -1;
  bool tail_written_ = false;
  std::map<long, std::vector<char>> rewritten_;
  bool unsynced_ = false;       // the file has been written since it was last synced
  long told_since_flush_ = 0;   // changes the log was told of since the last flush
  bool flag_durable_ = false;   // the change flag is set and has been synced
  // The header counted more records than the file holds, with the change flag set (read_header).
  bool overcounted_ = false;
  std::vector<char> buffer_, original_;
  ChangeLog* change_log_ = nullptr;
  std::vector<std::unique_ptr<Index>> indexes_;
  int selected_ = -1;
  std::vector<long> record_locks_;
  // Records are read out of the file mapped for reading (see read_record). readable_ is how
  // many of the mapping's bytes the file is known to hold (0 while there is no mapping);
  // map_data_ is map_->data(). Where the file cannot be mapped (map_refused_), records are
  // read through window_: window_length_ bytes of the file from window_at_.
  std::unique_ptr<FileMapping> map_;
  const char* map_data_ = nullptr;
  std::uint64_t readable_ = 0;
  bool map_refused_ = false;
  std::vector<char> window_;
  std::uint64_t window_at_ = 0;
  std::size_t window_length_ = 0;
};

// Byte ranges locked: far beyond any real file offset, one byte for the whole-file lock of
// the run and one per record, so record locks never split the file lock.
constexpr std::uint64_t kLockBase = 1000000000ULL;

}  // namespace dbase
