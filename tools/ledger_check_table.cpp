/*
 * Judges a table by its layout, then by its count, and returns each disagreement as text for a
 * verdict, where an empty string means none was found. table_fault settles whether the records can
 * be read as the ledger defines them; find_count then sets the header's count against the records
 * stored and the entries the indexes hold. When the entries reach past the count, count_doubt
 * tests whether the higher count would hold. The library's reported errors are shared state, so
 * they are cleared before an index is opened or walked.
 */
#include "tools/ledger_check_table.h"

#include <cstdio>
#include <map>
#include <memory>

#include "tools/ledger_files.h"

namespace setup {
namespace {

using dbase::Index;
using dbase::Table;

std::string hex(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", c);
  return text;
}

// "NETRECD N 8.2", "DATE D 8".
std::string describe(const std::string& name, char type, int width, int decimals) {
  std::string text = name + " " + type + " " + std::to_string(width);
  // The decimals of a text field are left out because table_fault does not compare them, and
  // showing them would suggest a difference that is no fault.
  if (decimals != 0 && type != 'C') text += "." + std::to_string(decimals);
  return text;
}

// Why records counted+1 .. referred cannot be counted, or "".
std::string count_doubt(Table& table, const std::vector<Index*>& indexes,
                        const std::vector<std::map<std::uint32_t, std::string>>& past, const CountFinding& f) {
  std::vector<char> record(static_cast<std::size_t>(table.layout().record_length));
  std::string key;
  // With 347 records counted and 349 referred to, this reads records 348 and 349. The first thing
  // wrong ends the search, so the text names one record.
  for (long r = f.counted + 1; r <= f.referred; ++r) {
    const std::string which = "record " + std::to_string(r);
    clear_reported();
    if (table.read_stored_record(r, record.data()) != 0) return which + " cannot be read";
    if (record[0] != ' ' && record[0] != '*')
      return which + " has the deletion flag " + hex(static_cast<unsigned char>(record[0])) +
             ", where a record has a blank or *";
    // Every index must hold the record under the key made afresh from its bytes. Otherwise raising
    // the count would bring in a record that one index misses or files under another key.
    for (std::size_t x = 0; x < indexes.size(); ++x) {
      const auto it = past[x].find(static_cast<std::uint32_t>(r));
      if (it == past[x].end()) return indexes[x]->file_name() + " holds no entry of " + which;
      if (indexes[x]->make_key(record.data(), key) != 0 || it->second != key)
        return "the entry of " + which + " in " + indexes[x]->file_name() + " does not hold its key";
    }
  }
  // One further record is let pass, as an add cut short can leave it. With 348 referred to, 349
  // stored passes, but 350 stored gives a doubt about 2 records.
  if (f.stored > f.referred + 1)
    return "the file holds " + count_of(f.stored - f.referred, "record", "records") + " after record " +
           std::to_string(f.referred) + " that no index refers to";
  return "";
}

}  // namespace

std::string table_fault(Table& table, ledger::TableId id) {
  std::string why;
  if (table.check_format(&why) != 0) return why;
  const std::vector<dbase::FieldSpec> want = ledger::table_fields(id);
  const std::vector<dbase::FieldInfo>& have = table.layout().fields;
  // Fields are compared in order as far as the shorter list goes, so the first one that differs is
  // named. A field too many or too few at the end is caught by the size test below.
  for (std::size_t i = 0; i < want.size() && i < have.size(); ++i) {
    const dbase::FieldSpec& w = want[i];
    const dbase::FieldInfo& h = have[i];
    if (w.name != h.name || w.type != h.type || w.width != h.width || (w.type != 'C' && w.decimals != h.decimals))
      return "its field " + std::to_string(i + 1) + " is " + describe(h.name, h.type, h.width, h.decimals) +
             ", where the ledger has " + describe(w.name, w.type, w.width, w.decimals);
  }
  if (want.size() != have.size())
    return "it has " + count_of(static_cast<long>(have.size()), "field", "fields") + ", where the ledger's " +
           ledger::table_name(id) + " has " + std::to_string(want.size());
  return "";
}

CountFinding find_count(Table& table, const std::vector<Index*>& indexes, bool change_flag) {
  CountFinding f;
  f.counted = table.record_count();
  f.stored = table.stored_records();
  if (f.stored <= f.counted) return f;
  // With the change flag set, what lies past the count is a change cut short, however much of
  // it the indexes hold: the next opening rebuilds them from the counted records.
  if (change_flag && f.stored > f.counted + 1) {
    f.kind = CountFinding::kFlushCutShort;
    return f;
  }
  // Each index's entries of records past the count that the file holds: record -> key.
  std::vector<std::map<std::uint32_t, std::string>> past(indexes.size());
  std::string unread;
  for (std::size_t x = 0; x < indexes.size(); ++x) {
    clear_reported();
    const int r = indexes[x]->visit_entries([&](std::string_view key, std::uint32_t recno) {
      // An entry beyond the end of the file has no record to count. With 347 counted and 348
      // stored, an entry of record 348 raises referred and one of record 349 does not.
      if (recno > f.counted && recno <= f.stored) {
        past[x].emplace(recno, std::string(key));
        f.referred = std::max(f.referred, static_cast<long>(recno));
      }
      return true;
    });
    if (r != 0 && unread.empty()) unread = indexes[x]->file_name() + " cannot be read to the end";
  }
  // Record numbers accepted above are greater than the count, so 0 can only mean that no such
  // entry was met.
  if (f.referred == 0) {
    f.kind = f.stored == f.counted + 1 ? CountFinding::kAddCutShort : CountFinding::kUncounted;
    return f;
  }
  if (change_flag && f.stored == f.counted + 1) {
    f.kind = CountFinding::kAddCutShort;
    return f;
  }
  f.kind = CountFinding::kMiscounted;
  // An index not read to its end leaves its map incomplete, and count_doubt would then call
  // entries absent that were merely not reached. The failed read is given as the doubt instead.
  f.doubt = unread.empty() ? count_doubt(table, indexes, past, f) : unread;
  return f;
}

std::string flush_cut_short_text(const CountFinding& f) {
  return "after them the file holds " + std::to_string(f.stored - f.counted) +
         " records that are not counted, left by a change that was cut short: the next opening cuts them off";
}

std::string count_text(const CountFinding& f) {
  return "the header counts " + count_of(f.counted, "record", "records") + ", the file holds " +
         count_of(f.stored, "whole record", "whole records") + " and the indexes refer to record " +
         std::to_string(f.referred);
}

std::string unique_fault(Index& index) {
  if (!index.unique()) return "";
  std::string last, why;
  std::uint32_t last_recno = 0;
  clear_reported();
  const int r = index.visit_entries([&](std::string_view key, std::uint32_t recno) {
    // Each entry is compared only with the one before it, which relies on equal keys standing
    // together in the walk. A last_recno of 0 marks the first entry, which has nothing to be
    // compared with.
    if (last_recno != 0 && key == last) {
      why = "it is marked unique, but records " + std::to_string(last_recno) + " and " + std::to_string(recno) +
            " share a key";
      return false;
    }
    last.assign(key);
    last_recno = recno;
    return true;
  });
  // A repeat already found keeps its text, whatever the walk returns after being stopped early.
  if (r != 0 && why.empty()) why = "it is marked unique, and its entries cannot be read: " + reported_fault();
  return why;
}

std::vector<std::unique_ptr<Index>> readable_indexes(const Table& table, ledger::TableId id, const std::string& dir) {
  std::vector<std::unique_ptr<Index>> out;
  for (const ledger::IndexRequirement& need : ledger::index_requirements()) {
    if (need.table != id) continue;
    const std::string path = ledger_path(dir, std::string(need.name) + ".NDX");
    if (!file_exists(path)) continue;
    clear_reported();
    std::unique_ptr<Index> index = Index::open(path, table.layout(), true);
    if (index && wrong_key(*index, need).empty()) out.push_back(std::move(index));
  }
  // Errors from indexes that were passed over must not be taken by a later reported_fault for its
  // own.
  clear_reported();
  return out;
}

}  // namespace setup
