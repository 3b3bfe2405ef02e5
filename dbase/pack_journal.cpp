/*
 * Turns the renames of a pack into one step by a text journal, which PackJournal writes and
 * recover_pack acts on. begin, commit and remove are called in that order, and text_ carries the
 * bytes written so far from begin to commit, which sums them and appends after them. On the way
 * back parse rebuilds the file list, and its committed flag alone decides between undo and finish.
 * inspect_pack stops after parse and changes nothing.
 */
#include "dbase/pack_journal.h"

#include <cstdio>

#include "dbase/error.h"
#include "dbase/notice.h"
#include "dbase/table.h"

namespace dbase {
namespace {

constexpr char kFirstLine[] = "varnholt pack journal 1\n";

std::string directory_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  // "/T.DBF" gives "/", not the empty text that stands for a path without a folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string last_component(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name a journal in dir gives path, and back.
std::string name_in(const std::string& dir, const std::string& path) {
  if (directory_of(path) == dir) return last_component(path);
  // With dir "data", a bare "X.tmp" lies outside dir; written "./X.tmp" it has a slash, so path_of
  // leaves it alone instead of making it "data/X.tmp".
  return path.find('/') == std::string::npos ? "./" + path : path;
}

std::string path_of(const std::string& dir, const std::string& name) {
  if (name.find('/') != std::string::npos || dir.empty()) return name;
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string check_sum(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  // Bytes are taken as unsigned, so a name with bytes above 127 has the same sum whether char is
  // signed or not.
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

// Empty parts are kept: n separators give n + 1 parts, and an empty line gives one empty part.
std::vector<std::string> split(const std::string& line, char by) {
  std::vector<std::string> parts(1);
  for (const char c : line) {
    if (c == by)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// What a journal holds: its files and whether the commit line is there and sound.
struct Journal {
  std::vector<PackFile> files;
  bool committed = false;
};

// Files read before a bad line stay in the list with committed false, so undo can still remove
// them. A wrong first line gives no files at all, and undo then removes just the journal.
Journal parse(const std::string& dir, const std::string& text) {
  Journal j;
  const std::string first = kFirstLine;
  if (text.compare(0, first.size(), first) != 0) return j;
  std::size_t at = first.size();
  // Only whole lines count: a line cut short by the crash ends the journal.
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::vector<std::string> f = split(text.substr(at, end - at), '\t');
    if (f.size() == 3 && f[0] == "file") {
      if (f[1].empty() || f[2].empty()) break;
      j.files.push_back({path_of(dir, f[1]), path_of(dir, f[2]), 0});
      continue;
    }
    // at is the start of this line, so the sum covers exactly what text_ held when commit made it.
    if (f.size() == 3 && f[0] == "commit" && f[2] == check_sum(text.substr(0, at))) {
      const std::vector<std::string> sizes = split(f[1], ' ');
      if (sizes.size() != j.files.size()) break;
      for (std::size_t i = 0; i < sizes.size(); ++i)
        j.files[i].size = std::strtoull(sizes[i].c_str(), nullptr, 10);
      // The commit line must be the last thing in the journal; a single byte after it leaves the
      // pack uncommitted.
      j.committed = end + 1 == text.size();
    }
    break;
  }
  return j;
}

int read_all(File& f, std::string* text) {
  const long long size = f.size();
  // The limit of 1 MiB bounds the memory taken for a damaged or foreign file.
  if (size < 0 || size > (1 << 20)) return kErrRead;
  text->assign(static_cast<std::size_t>(size), '\0');
  return f.read_at(0, text->data(), text->size()) == size ? 0 : kErrRead;
}

long long size_of(const std::string& path) {
  std::unique_ptr<File> f = file_system().open(path);
  return f ? f->size() : -1;
}

// A new file of a pack, and never one of the files it replaces.
bool is_new_file(const PackFile& f) {
  // The name must be longer than the ending: "T.DBF.pack" passes, a bare ".pack" does not.
  const auto ends = [&](const std::string& s) {
    return f.fresh.size() > s.size() && f.fresh.compare(f.fresh.size() - s.size(), s.size(), s) == 0;
  };
  return f.fresh != f.replaced && (ends(".pack") || ends(".tmp"));
}

std::vector<std::string> notice(const std::string& table, const char* done, const char* state) {
  return {"The pack of " + table + " was cut short; it has now been " + done + ".",
          std::string("The table and its indexes are ") + state + "."};
}

PackRecovery undo(const Journal& j, const std::string& journal, const std::string& table) {
  FileSystem& fs = file_system();
  // The new files go before the journal, so a crash during the undo leaves a journal that still
  // names the rest.
  for (const PackFile& f : j.files) {
    if (!is_new_file(f) || !fs.exists(f.fresh)) continue;
    if (fs.remove(f.fresh) != 0) {
      // The old files stand whole: the table can be used; the journal stays for the next time.
      report_error(kErrRemove, {last_component(f.fresh)});
      return PackRecovery::kUndone;
    }
  }
  if (fs.remove(journal) != 0) report_error(kErrRemove, {last_component(journal)});
  fs.sync_directory(journal);
  report_notice(notice(table, "undone", "as they were before it"));
  return PackRecovery::kUndone;
}

// The journal is left where it is, so the next opening meets it again.
PackRecovery fail(const std::string& journal, const std::string& why) {
  report_error(kErrRead, {last_component(journal), why});
  return PackRecovery::kFailed;
}

// Renames one committed file into place. The table's new file is locked before it takes the
// table's name, and becomes *table_file.
bool put_in_place(const PackFile& f, bool is_table, std::unique_ptr<File>* table_file) {
  FileSystem& fs = file_system();
  if (!is_table) return fs.rename(f.fresh, f.replaced) == 0;
  std::unique_ptr<File> fresh = fs.open(f.fresh);
  // When any of the three steps fails, *table_file is untouched and the old file keeps its lock.
  if (!fresh || fresh->lock(kLockBase, 1, false) != 0 || fs.rename(f.fresh, f.replaced) != 0) return false;
  *table_file = std::move(fresh);
  return true;
}

PackRecovery finish(const Journal& j, const std::string& journal, const std::string& table,
                    std::unique_ptr<File>* table_file) {
  FileSystem& fs = file_system();
  for (std::size_t i = 0; i < j.files.size(); ++i) {
    const PackFile& f = j.files[i];
    const bool there = fs.exists(f.fresh);
    // After a crash between the first and second rename, file 0 has no new file left and is
    // measured under the table's name, while file 1 is still measured under its new name.
    const long long size = size_of(there ? f.fresh : f.replaced);
    // A size of -1 is ruled out before the cast, which would make it a huge unsigned number.
    if (size < 0 || static_cast<std::uint64_t>(size) != f.size)
      return fail(journal, "names " + last_component(there ? f.fresh : f.replaced) + ", which the pack did not leave so");
    if (there && !is_new_file(f)) return fail(journal, "names " + last_component(f.fresh));
    // A failed rename keeps the journal; the next recovery finds the files already renamed by
    // their size and goes on from here.
    if (there && !put_in_place(f, i == 0, table_file)) {
      report_error(kErrWrite, {last_component(f.replaced)});
      return PackRecovery::kFailed;
    }
  }
  // The folder is synced before the journal is removed, lest the removal reach the disk ahead of
  // the renames and leave mixed generations with nothing to tell of them.
  fs.sync_directory(journal);
  if (fs.remove(journal) != 0) report_error(kErrRemove, {last_component(journal)});
  fs.sync_directory(journal);
  report_notice(notice(table, "finished", "those it left"));
  return PackRecovery::kFinished;
}

}  // namespace

// file_name_ is made from path_, which works because path_ is declared first.
PackJournal::PackJournal(const std::string& table_path)
    : path_(table_path + ".jnl"), dir_(directory_of(table_path)), file_name_(last_component(path_)) {}

int PackJournal::begin(const std::vector<PackFile>& files) {
  FileSystem& fs = file_system();
  file_.reset();
  if (fs.exists(path_) && fs.remove(path_) != 0) return kErrRemove;
  text_ = kFirstLine;
  for (const PackFile& f : files) text_ += "file\t" + name_in(dir_, f.fresh) + "\t" + name_in(dir_, f.replaced) + "\n";
  // When this fails file_ stays null, and a later commit is refused.
  file_ = fs.create(path_);
  if (!file_) return kErrCreate;
  // The file's own sync does not cover its name in the folder, hence the second one.
  if (file_->write_at(0, text_.data(), text_.size()) != 0 || file_->sync() != 0 ||
      fs.sync_directory(path_) != 0)
    return kErrWrite;
  return 0;
}

int PackJournal::commit(const std::vector<PackFile>& files) {
  if (!file_) return kErrWrite;
  std::string sizes;
  // Sizes carry no names: parse pairs them with the file lines by position, so files must come in
  // the order given to begin. Sizes 4096 and 1024 are written "4096 1024".
  for (const PackFile& f : files) sizes += (sizes.empty() ? "" : " ") + std::to_string(f.size);
  const std::string line = "commit\t" + sizes + "\t" + check_sum(text_) + "\n";
  if (file_->write_at(text_.size(), line.data(), line.size()) != 0 || file_->sync() != 0) return kErrWrite;
  // text_ grows only after success, so a repeated commit writes over the same place with the same
  // sum.
  text_ += line;
  return 0;
}

// A journal already gone counts as success, though the folder is still synced.
int PackJournal::remove() {
  file_.reset();
  FileSystem& fs = file_system();
  if (fs.exists(path_) && fs.remove(path_) != 0) return kErrRemove;
  if (fs.sync_directory(path_) != 0) return kErrWrite;
  return 0;
}

PackRecovery recover_pack(const std::string& table_path, const std::string& table_file_name,
                          std::unique_ptr<File>* table_file) {
  const std::string journal = table_path + ".jnl";
  FileSystem& fs = file_system();
  if (!fs.exists(journal)) return PackRecovery::kNothing;
  std::unique_ptr<File> f = fs.open(journal);
  std::string text;
  if (!f || read_all(*f, &text) != 0) return fail(journal, "cannot be read");
  f.reset();
  const Journal j = parse(directory_of(table_path), text);
  if (!j.committed) return undo(j, journal, table_file_name);
  // finish treats file 0 as the table, so it must be this one. Names are rebuilt with the folder
  // of this call: a journal naming "T.DBF", opened through "./T.DBF", gives "./T.DBF" and matches.
  if (j.files.empty() || j.files[0].replaced != table_path) return fail(journal, "does not name " + table_file_name);
  return finish(j, journal, table_file_name, table_file);
}

PackCutShort inspect_pack(const std::string& table_path) {
  const std::string journal = table_path + ".jnl";
  FileSystem& fs = file_system();
  if (!fs.exists(journal)) return PackCutShort::kNone;
  std::unique_ptr<File> f = fs.open_read_only(journal);
  std::string text;
  if (!f || read_all(*f, &text) != 0) return PackCutShort::kUnreadable;
  // Only the journal's text is judged; the files' sizes are not compared here, so recover_pack may
  // still fail on a committed one.
  return parse(directory_of(table_path), text).committed ? PackCutShort::kCommitted : PackCutShort::kNotCommitted;
}

}  // namespace dbase
