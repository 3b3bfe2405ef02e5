// AUDIT.LOG: the append-only trail of every change of the ledger's records, beside the
// tables. Its writer is the tables' change log (dbase/change_log.h); its reader serves the
// history, the check and the undo of the set-up tool, and any copy that reads the log while
// another writes it.
//
// The file, all integers little endian:
//
//   | offset | size | meaning                                                               |
//   |--------|------|-----------------------------------------------------------------------|
//   |      0 |   16 | magic "VARNHOLT AUDIT 1" (no NUL)                                     |
//   |     16 |  ... | entries, one after the other, oldest first                            |
//
// An entry (its frame):
//
//   | offset  | size | meaning                                                              |
//   |---------|------|----------------------------------------------------------------------|
//   |       0 |    4 | n, the payload's length                                              |
//   |       4 |    n | payload                                                              |
//   |   4 + n |   32 | SHA-256 of (the previous entry's hash, or 32 zero bytes for the      |
//   |         |      | first entry) || the 4 bytes of n || the payload                      |
//   |  36 + n |    4 | n again, so that the last entry is found from the end of the file    |
//
// The payload:
//
//   | size     | meaning                                                                  |
//   |----------|--------------------------------------------------------------------------|
//   |        1 | kind: 'C' a record changed, 'A' a record added, 'P' records packed away  |
//   |        8 | id: 1 for the first entry, then the previous entry's + 1 (unsigned)      |
//   |        8 | time: seconds since 1970-01-01 00:00 UTC (signed)                        |
//   |   2 + a | actor: its length a, then its bytes ("varnholt entry 4")                 |
//   |   1 + t | table: its length t, then its name ("CASHB1")                            |
//   |        4 | record number (0 for 'P')                                                |
//   |        4 | record length L (deletion flag included)                                 |
//   |          | then for 'C': the record before (L bytes), the record after (L bytes)    |
//   |          |          'A': the record added (L bytes)                                 |
//   |          |          'P': u32 the table's count before the pack, u32 k, then k times |
//   |          |               (u32 record number, the record's L bytes), in record order |
//
// Every payload byte is accounted for: a payload longer or shorter than its kind says is a
// wrong frame. The hashes chain the entries, so that a changed middle entry is found (its own
// hash, or the next entry's, no longer agrees). Zero bytes after the newest entry are room the
// writer took ahead (audit_writer.cpp), no entry: a frame never ends in four zero bytes, nor
// begins with them.
//
// An entry reaches the file before its change reaches the table, so that a copy killed in
// between leaves at most the newest entries without their change (reconcile_audit_log). A
// write cut short leaves an entry that is not whole with nothing but zeros after it, a torn
// tail, which the next writer cuts off. An entry that is not whole with more after it is
// broken: the reader stops there and says so (AuditRead::broken_at).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbase/change_log.h"
#include "dbase/file_io.h"

namespace dbase {
class Table;
}

namespace ledger {

class AuditHasher;  // SHA-256 (audit_log.cpp)

inline constexpr const char* kAuditLogName = "AUDIT.LOG";
inline constexpr char kAuditMagic[] = "VARNHOLT AUDIT 1";  // its 16 bytes without the NUL
inline constexpr std::size_t kAuditMagicSize = 16;

struct AuditEntry {
  char kind = 0;           // 'C', 'A' or 'P'
  std::uint64_t id = 0;
  std::int64_t time = 0;   // seconds since the epoch, UTC
  std::string actor, table;
  long recno = 0;          // 0 for 'P'
  std::string before;      // 'C' only: L bytes
  std::string after;       // 'C' and 'A': L bytes
  long count_before = 0;   // 'P' only
  std::vector<std::pair<long, std::string>> removed;  // 'P' only: record number, L bytes
};

struct AuditRead {
  std::vector<AuditEntry> entries;  // the whole, chained entries, oldest first
  std::uint64_t whole_bytes = 0;    // the bytes of the magic and those entries
  bool torn_tail = false;           // bytes after them that are an incomplete entry (or zeros)
  // The ordinal (1 for the first entry, which is also the id it should have) of the first
  // entry whose frame or hash is wrong, -1 when there is none. Reading stops there: entries
  // holds those before it.
  long broken_at = -1;
  std::string fault;                // what was wrong: the file, or the broken entry
};

// Reads the log at path (no lock is taken: a writer may be appending meanwhile, and what it
// has not finished writing reads as a torn tail). 0 with *out filled, also when an entry is
// broken (broken_at); -1 with out->fault when the file cannot be opened or read, or is not an
// audit log (no magic).
[[nodiscard]] int read_audit_log(const std::string& path, AuditRead* out);

// The encoded frame of one entry (for tests and tools), chained on prev_hash (32 bytes);
// *hash, when given, receives the entry's hash.
std::string encode_audit_entry(const AuditEntry& entry, const unsigned char* prev_hash,
                               unsigned char* hash = nullptr);

// Names the program and screen whose changes are logged from now on: "varnholt",
// "varnholt entry 4", "varnholt-reconcile". Empty until set.
void set_audit_actor(std::string actor);
const std::string& audit_actor();

// The writer: the change log of the ledger's tables. One process writes the log at a time
// (it holds the log's lock from open() to its end; like every fcntl lock it is let go when
// this process closes any descriptor of the file, as a read_audit_log in it does); readers
// take no lock. Each entry is built in one reused buffer and copied into room taken ahead at
// the end of the file (written with one write where there is no room): no allocation and no
// system call for each entry. The room is cut off when the log closes.
class AuditLog final : public dbase::ChangeLog {
 public:
  // Makes a new log at path holding only the magic, made durable. 0, or -1 (reported: 100
  // when path exists or cannot be created, 160 when it cannot be written).
  [[nodiscard]] static int create(const std::string& path);

  // Opens the log at path for appending (creating it first when create is true and there is
  // none), and finds its newest entry from the end. A torn tail is cut off, made durable.
  // nullptr, with *why saying what stops it, when it cannot be created, opened, locked (held
  // by another copy), or is not an audit log, or its end cannot be found; nothing is reported.
  static std::unique_ptr<AuditLog> open(const std::string& path, bool create, std::string* why);
  ~AuditLog() override;

  const std::string& path() const { return path_; }
  // A torn tail was cut off by open() (its byte count), 0 when there was none.
  std::uint64_t cut_bytes() const { return cut_bytes_; }
  // The newest entry, read back from the end of the file. 0 with *entry, 1 when the log has
  // no entry, -1 when it cannot be read.
  [[nodiscard]] int newest(AuditEntry* entry);
  // Cuts the newest entry off the file (made durable): the one before is the newest then.
  // 0 or -1 (reported).
  [[nodiscard]] int cut_newest();
  // The id the next entry takes.
  std::uint64_t next_id() const { return next_id_; }

  // dbase::ChangeLog.
  int record_changing(const dbase::Table& table, long recno, const char* before, const char* after) override;
  int records_removing(const dbase::Table& table, long count_before,
                       const std::vector<std::pair<long, std::string>>& removed) override;
  void change_abandoned(const dbase::Table& table) override;
  int sync() override;

 private:
  AuditLog();
  // Finds the newest whole entry from the end and cuts off what follows it. 0, 1 for a log
  // whose entries cannot be followed to its end, -1 when it cannot be read.
  int find_end();
  bool frame_ends_at(std::uint64_t end, std::uint64_t* id, unsigned char* hash);
  // Appends the frame built in frame_ (its payload from offset 36 on, see audit_writer.cpp).
  int append_frame(std::size_t payload_size);
  bool make_room(std::uint64_t need_end);
  void unmap();
  void report_failure(int code);

  std::string path_;
  std::unique_ptr<dbase::File> file_;
  int fd_ = -1;                   // the file's descriptor, -1 for none: no mapping then
  std::uint64_t size_ = 0;        // the end of the newest entry
  std::uint64_t file_size_ = 0;   // the file's length: size_ and the room after it
  unsigned char* map_ = nullptr;  // the room mapped, file bytes [map_start_, map_end_)
  std::uint64_t map_start_ = 0, map_end_ = 0;
  std::uint64_t next_id_ = 1;
  unsigned char last_hash_[32] = {};
  bool unsynced_ = false;          // written since the last sync
  std::uint64_t cut_bytes_ = 0;
  std::vector<unsigned char> frame_;  // reused for every entry
  std::unique_ptr<AuditHasher> hasher_;
};

// Reconciles the newest entries of a log with the tables at a locked opening, so that after a
// kill an entry and its change are there both or neither: while the newest entry is a change
// or an add of one of tables whose change flag was found set (dbase::Table::mending()) and
// the record as stored is not its after-image (for an add: the record is past the count, or
// differs), or a pack of one of tables that still counts the count before it, the entry is
// cut off. Stops at the first entry that took effect, or that names a table not among tables.
// The tables are not written. Returns the number of entries cut, or -1 (reported).
int reconcile_audit_log(AuditLog& log, const std::vector<dbase::Table*>& tables);

}  // namespace ledger
