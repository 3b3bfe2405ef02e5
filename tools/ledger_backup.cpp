/*
 * Packs a ledger folder into one archive with a checksum list, and unpacks such an archive again
 * to test or restore it. The writing side, backup_ledger, hashes each file as it streams it and
 * appends the list last; the reading side, unpack_and_compare, recomputes the sums and holds them
 * against that list. Both sides take their file names from backed_up_names. verify_archive and
 * restore_archive share verify_into and differ in what becomes of the PrivateFolder it fills.
 * backup_ledger also changes state of the whole process: the working directory, the table
 * library's handlers, and the counters those handlers set.
 */
#include "tools/ledger_backup.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dbase/dbase.h"
#include "ledger/ledger.h"
#include "tools/ledger_check.h"
#include "tools/ledger_files.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

constexpr int kDone = 0, kFailed = 1, kUsage = 2, kHeld = 3;
constexpr const char* kManifest = "MANIFEST";
constexpr const char* kManifestFirstLine = "varnholt backup 1";
constexpr std::size_t kBlock = 1 << 16;

void say(const std::string& text) { std::fprintf(stderr, "varnholt-setup: %s\n", text.c_str()); }

// The files a backup holds beside the manifest: the eleven, then the two that may be there.
std::vector<std::string> backed_up_names() {
  // The order matters: backup_ledger tells a required file from an optional one by its position,
  // so the ledger's own files must come first and optional ones after them.
  std::vector<std::string> names(ledger::ledger_file_names(), ledger::ledger_file_names() + ledger::kLedgerFiles);
  names.push_back("VATRET.DBF");
  names.push_back("AUDIT.LOG");
  return names;
}

// Owns its digest context and frees it once, so an object must not be copied. hex() finalises the
// digest: call it once, after the last add().
class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }
  ~Sha256() { EVP_MD_CTX_free(ctx_); }
  void add(const void* data, std::size_t size) { EVP_DigestUpdate(ctx_, data, size); }
  std::string hex() {
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_, sum, &n);
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
      // High half of the byte first: 0xA7 gives "a7". The 32 bytes of a SHA-256 become the 64
      // characters that read_manifest insists on.
      out += kDigits[sum[i] >> 4];
      out += kDigits[sum[i] & 15];
    }
    return out;
  }

 private:
  EVP_MD_CTX* ctx_;
};

// What is known of one file's content, used both for what the manifest claims and for what was
// really unpacked, so the two can be compared field by field.
struct Listed {
  long long size = 0;
  std::string sha256;
};

// Manifest text to entries; false when it is not a manifest.
bool read_manifest(const std::string& text, std::map<std::string, Listed>* listed) {
  // After the fixed first line, each line is a sum, a size and a name parted by blanks, as
  // backup_ledger writes them. Empty text fails at the first getline, and an empty line further on
  // fails too. Entries read before a bad line stay in *listed, so the result counts only when true
  // is returned.
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kManifestFirstLine) return false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string sum, name;
    long long size = -1;
    if (!(words >> sum >> size >> name) || sum.size() != 64 || size < 0) return false;
    (*listed)[name] = {size, sum};
  }
  return true;
}

// A tar header carries the size ahead of the data, so the caller must know it before the first
// byte is written. The time stamped on the entry is that of the backup, not that of the file.
bool write_entry_header(archive* a, const std::string& name, long long size) {
  archive_entry* e = archive_entry_new();
  archive_entry_set_pathname(e, name.c_str());
  archive_entry_set_size(e, size);
  archive_entry_set_filetype(e, AE_IFREG);
  archive_entry_set_perm(e, 0644);
  archive_entry_set_mtime(e, std::time(nullptr), 0);
  const bool ok = archive_write_header(a, e) == ARCHIVE_OK;
  archive_entry_free(e);
  return ok;
}

bool write_data(archive* a, const char* data, std::size_t size) {
  while (size > 0) {
    // libarchive may take fewer bytes than offered, hence the loop. Zero counts as failure, since
    // going on would repeat the same call without progress.
    const la_ssize_t n = archive_write_data(a, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads an archive into folder `into` (which exists and is empty): regular files with the
// names a backup holds, each once, checked against the manifest, and the eleven all there.
// False, having said why, when the archive is not a whole backup.
bool unpack_and_compare(const std::string& path, const std::string& into) {
  archive* a = archive_read_new();
  archive_read_support_filter_gzip(a);
  archive_read_support_format_all(a);
  // Frees the reader on every return below; the error texts are fetched from it while it is still
  // alive.
  std::unique_ptr<archive, int (*)(archive*)> owner(a, archive_read_free);
  if (archive_read_open_filename(a, path.c_str(), kBlock) != ARCHIVE_OK) {
    say(path + " is damaged or is no backup: " + archive_error_string(a));
    return false;
  }
  const std::vector<std::string> known = backed_up_names();
  std::map<std::string, Listed> found;
  std::string manifest;
  bool has_manifest = false;
  archive_entry* e = nullptr;
  std::vector<char> block(kBlock);
  int r;
  while ((r = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
    // An entry without a readable name becomes "", which is not among the known names and is
    // refused just below.
    const std::string name = archive_entry_pathname(e) ? archive_entry_pathname(e) : "";
    const bool is_manifest = name == kManifest;
    // This stands before any file is created: the name joined to `into` further down is then
    // exactly one of the known names, and links and folders never get that far.
    if (archive_entry_filetype(e) != AE_IFREG ||
        (!is_manifest && std::find(known.begin(), known.end(), name) == known.end())) {
      say(path + " holds " + name + ", which no backup holds; it is not a backup of a ledger");
      return false;
    }
    // The manifest never enters `found`, so it needs its own flag to be caught a second time.
    if (found.count(name) || (is_manifest && has_manifest)) {
      say(path + " holds " + name + " twice; it is not a backup of a ledger");
      return false;
    }
    Sha256 sum;
    long long size = 0;
    int fd = -1;
    if (!is_manifest) {
      // O_EXCL makes the open fail if the name exists, so nothing already in the folder is
      // overwritten.
      fd = ::open((into + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) {
        say("cannot write " + into + "/" + name + ": " + std::strerror(errno));
        return false;
      }
    }
    la_ssize_t n;
    bool written = true;
    // After a failed write the entry is still read to its end, only no longer written. Damage in
    // the archive is therefore noticed, and it is reported ahead of the write failure.
    while ((n = archive_read_data(a, block.data(), block.size())) > 0) {
      sum.add(block.data(), static_cast<std::size_t>(n));
      size += n;
      if (is_manifest) {
        manifest.append(block.data(), static_cast<std::size_t>(n));
      } else if (written) {
        written = ::write(fd, block.data(), static_cast<std::size_t>(n)) == n;
      }
    }
    if (fd >= 0) {
      const bool synced = fsync(fd) == 0;  // the descriptor is closed whether or not it synced
      if (::close(fd) != 0 || !synced) written = false;
    }
    if (n < 0) {
      say(path + " is damaged (" + name + "): " + archive_error_string(a));
      return false;
    }
    if (!written) {
      say("cannot write " + into + "/" + name + ": " + std::strerror(errno));
      return false;
    }
    if (is_manifest) {
      has_manifest = true;
    } else {
      found[name] = {size, sum.hex()};
    }
  }
  // The loop ends on anything but ARCHIVE_OK, a mere warning included; only a proper end of
  // archive is accepted.
  if (r != ARCHIVE_EOF) {
    say(path + " is damaged: " + archive_error_string(a));
    return false;
  }
  // The comparison waits until all entries are read, because the manifest is the last entry
  // backup_ledger writes.
  std::map<std::string, Listed> listed;
  if (!has_manifest || !read_manifest(manifest, &listed)) {
    say(path + " has no manifest of its files; it is not a whole backup");
    return false;
  }
  // This looks at the manifest alone. The next loop demands that each listed file was unpacked and
  // matches, and the one after it that nothing unlisted was unpacked, so together they prove the
  // required files present and both sets of names equal.
  for (int i = 0; i < ledger::kLedgerFiles; ++i) {
    const std::string name = ledger::ledger_file_names()[i];
    if (!listed.count(name)) {
      say(path + " lists no " + name + "; it is not a whole backup");
      return false;
    }
  }
  for (const auto& [name, want] : listed) {
    const auto got = found.find(name);
    if (got == found.end()) {
      say(path + " is missing " + name + ", which its manifest lists");
      return false;
    }
    if (got->second.size != want.size || got->second.sha256 != want.sha256) {
      say(path + " is damaged: " + name + " is not the file its manifest lists (size or SHA-256 differ)");
      return false;
    }
  }
  for (const auto& [name, got] : found) {
    if (!listed.count(name)) {
      say(path + " holds " + name + ", which its manifest does not list");
      return false;
    }
  }
  return true;
}

// A folder of our own to unpack into: under `parent`, removed with its files by the owner.
class PrivateFolder {
 public:
  // mkdtemp fills in the X's and makes the folder for its owner only. On failure path_ stays
  // empty, which callers test while errno still holds the reason.
  explicit PrivateFolder(const std::string& pattern) {
    std::string p = pattern + "XXXXXX";
    if (mkdtemp(p.data())) path_ = p;
  }
  ~PrivateFolder() {
    std::error_code ec;
    // The error_code form is used because a destructor must not throw; a failed removal goes
    // unreported.
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  // For use once the folder has been renamed away: the destructor then leaves the old path alone.
  void release() { path_.clear(); }

 private:
  std::string path_;
};

// Unpacks, compares and checks the ledger in the folder. 0 or 1.
int verify_into(const std::string& archive, const std::string& folder) {
  // The ledger check runs only on files whose bytes already match the manifest, so a failure there
  // concerns the ledger that was backed up and not damage to the archive.
  if (!unpack_and_compare(archive, folder)) return kFailed;
  std::fflush(stdout);
  // The check's lines name the folder it checked; ours the archive.
  if (check_ledger(folder) != kExitOk) {
    say(archive + " holds a ledger that does not pass the check");
    return kFailed;
  }
  return kDone;
}

// A rename lasts through a power cut only once the folder holding the name is synced as well. This
// is best effort: failures are ignored, as the files are already in place.
void sync_folder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    (void)fsync(fd);
    ::close(fd);
  }
}

// Set by the handlers that backup_ledger installs and read once the ledger has been opened.
// Nothing sets them back, so backup_ledger counts on running once per process.
int g_errors = 0;
bool g_held = false;

}  // namespace

int backup_ledger(const std::string& dir, const std::string& archive_path, bool wait) {
  if (!is_folder(dir)) return no_folder(dir);
  // Made absolute before the chdir below; afterwards a relative name would point into the ledger's
  // folder.
  const std::string target = fs::absolute(archive_path).string();
  const std::string folder = fs::path(target).parent_path().string();
  if (!is_folder(folder)) {
    say("cannot write " + archive_path + ": there is no folder " + folder);
    return kFailed;
  }
  // With a null buffer getcwd allocates the result itself, hence the free. If it fails, the way
  // back is "/".
  char* cwd = getcwd(nullptr, 0);
  const std::string back = cwd ? cwd : "/";
  std::free(cwd);
  // open_ledger takes no folder, so the ledger's folder has to be the current one; the file paths
  // below are built from "." for the same reason.
  if (chdir(dir.c_str()) != 0) {
    say("cannot enter the folder " + dir + ": " + std::strerror(errno));
    return kFailed;
  }
  dbase::set_error_handler([](int code, const std::vector<std::string>& extra) {
    ++g_errors;
    for (const std::string& line : dbase::error_lines(code, extra)) say(line);
  });
  dbase::set_lock_wait_handler([wait](const std::string& file, dbase::LockWait state) {
    if (state == dbase::LockWait::kEnded) return true;
    if (!wait) {
      // g_held keeps this message to one, however many locks are refused.
      if (!g_held) say(file + " is held by another copy of Varnholt; no backup was made (without --no-wait it waits)");
      g_held = true;
      return false;
    }
    if (state == dbase::LockWait::kStarted) say(file + " is held by another copy of Varnholt; waiting for it");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return true;
  });
  // Opened as the program opens it: every table under its whole-file lock, a pack cut short
  // finished or undone. The locks stay until the archive is whole.
  ledger::open_ledger();
  int status = kDone;
  // Tested before the error count, so a held ledger gives status 3 even if errors were counted as
  // well.
  if (g_held) {
    status = kHeld;
  } else if (g_errors > 0) {
    say("the ledger in " + dir + " could not be opened; no backup was made");
    status = kFailed;
  } else if (file_exists("CASHB1.DBF.sheet")) {
    say(std::string(kSheetCutShort) + "; start it once, then make the backup");
    status = kFailed;
  }
  // Descriptors of the locked tables must stay open until the locks go (closing any
  // descriptor of a file drops this process's locks on it), so every file read stays open
  // until the ledger is closed.
  std::vector<int> open_files;
  std::string temp;
  int out = -1;
  if (status == kDone) {
    // Made in the target's own folder so that the final rename stays within one file system, where
    // it replaces the name in a single step.
    temp = target + ".partial-XXXXXX";
    out = mkstemp(temp.data());
    if (out < 0) {
      say("cannot write " + archive_path + ": " + std::strerror(errno));
      status = kFailed;
    }
  }
  if (status == kDone) {
    // The umask can be read only by setting it, so it is set and put straight back. With a umask
    // of 022 the file gets 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(out, 0666 & ~mask);
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    // A last block size of 1 leaves the end of the output unpadded.
    archive_write_set_bytes_in_last_block(a, 1);
    bool ok = archive_write_open_fd(a, out) == ARCHIVE_OK;
    std::string manifest = std::string(kManifestFirstLine) + "\n";
    std::vector<char> block(kBlock);
    // Counts names gone through, whether or not the file is there, so it is the position in
    // backed_up_names: below kLedgerFiles a missing file ends the backup, from there on it is
    // passed over.
    int files = 0;
    for (const std::string& name : backed_up_names()) {
      if (!ok) break;
      const std::string path = ledger_path(".", name);
      if (!file_exists(path)) {
        if (files < ledger::kLedgerFiles) {
          say("the ledger in " + dir + " has no " + name + "; no backup was made");
          ok = false;
        }
        ++files;
        continue;
      }
      ++files;
      const int fd = ::open(path.c_str(), O_RDONLY);
      struct stat st;
      if (fd < 0 || fstat(fd, &st) != 0) {
        say("cannot read " + dir + "/" + name + ": " + std::strerror(errno));
        ok = false;
        break;
      }
      open_files.push_back(fd);
      ok = write_entry_header(a, name, st.st_size);
      Sha256 sum;
      // Exactly the size promised in the header is copied. Bytes added to the file later are left
      // out, and a file that ends early fails the backup. A file of 100000 bytes goes in two
      // full-buffer-limited reads at best, 65536 and then 34464.
      long long left = st.st_size;
      while (ok && left > 0) {
        const ssize_t n = ::read(fd, block.data(), static_cast<std::size_t>(std::min<long long>(left, kBlock)));
        if (n <= 0) {
          say("cannot read " + dir + "/" + name + ": " + (n < 0 ? std::strerror(errno) : "it became shorter"));
          ok = false;
          break;
        }
        sum.add(block.data(), static_cast<std::size_t>(n));
        ok = write_data(a, block.data(), static_cast<std::size_t>(n));
        left -= n;
      }
      manifest += sum.hex() + " " + std::to_string(st.st_size) + " " + name + "\n";
    }
    // Written last, since the sums are known only after the files have been streamed. After an
    // earlier failure `ok` is false and the manifest is not written at all.
    ok = ok && write_entry_header(a, kManifest, static_cast<long long>(manifest.size())) &&
         write_data(a, manifest.data(), manifest.size());
    // Closing writes out what is still buffered and the end of the archive, so its result counts
    // like any write. The error text must be fetched before the archive is freed.
    const bool closed = archive_write_close(a) == ARCHIVE_OK;
    if (ok && !closed) say(std::string("cannot write ") + archive_path + ": " + archive_error_string(a));
    archive_write_free(a);
    // Synced before the rename, so that the final name never stands for data that has not reached
    // the disk. The descriptor is closed whatever happened before.
    ok = ok && closed && fsync(out) == 0;
    if (::close(out) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
      say("cannot write " + archive_path + ": " + std::strerror(errno));
      ok = false;
    }
    if (ok) {
      sync_folder(folder);
    } else {
      ::unlink(temp.c_str());
      status = kFailed;
    }
  }
  // Reached with every status once the ledger has been opened, so that locks, descriptors and the
  // working directory are given back after a failure too.
  ledger::close_ledger();
  for (const int fd : open_files) ::close(fd);
  if (chdir(back.c_str()) != 0) std::perror("varnholt-setup");
  if (status == kDone) std::printf("varnholt-setup: the ledger in %s is backed up in %s\n", dir.c_str(), archive_path.c_str());
  return status;
}

int verify_archive(const std::string& archive) {
  // An unset and an empty TMPDIR both fall back to /tmp.
  const char* tmp = std::getenv("TMPDIR");
  PrivateFolder folder(std::string(tmp && *tmp ? tmp : "/tmp") + "/varnholt-verify-");
  if (folder.path().empty()) {
    say(std::string("cannot make a folder to verify in: ") + std::strerror(errno));
    return kFailed;
  }
  const int status = verify_into(archive, folder.path());
  if (status == kDone) std::printf("varnholt-setup: %s is a whole backup of a sound ledger\n", archive.c_str());
  return status;
}

int restore_archive(const std::string& archive, const std::string& dir) {
  std::error_code ec;
  const bool there = fs::exists(dir, ec);
  // A plain file of that name is refused too, and so is a folder that cannot be read, because
  // is_empty returns false on an error.
  if (there && (!fs::is_directory(dir, ec) || !fs::is_empty(dir, ec))) {
    say(dir + " is not an empty folder; a backup is restored only into an empty or new folder, so that no ledger "
              "is written over");
    return kUsage;
  }
  const fs::path absolute = fs::absolute(dir).lexically_normal();
  // A trailing slash leaves no file name: "/srv/new/" first becomes "/srv/new" and then gives
  // "/srv", the same parent as for "/srv/new".
  const fs::path parent = (absolute.has_filename() ? absolute : absolute.parent_path()).parent_path();
  PrivateFolder folder(parent.string() + "/.varnholt-restore-");
  if (folder.path().empty()) {
    say("cannot make a folder in " + parent.string() + ": " + std::strerror(errno));
    return kFailed;
  }
  if (verify_into(archive, folder.path()) != kDone) {
    say("nothing was restored");
    return kFailed;
  }
  if (!there) {
    // With no folder there yet, the whole verified folder takes the name in one step. mkdtemp's
    // owner-only mode is then widened to 0755.
    if (std::rename(folder.path().c_str(), dir.c_str()) != 0) {
      say("cannot make " + dir + ": " + std::strerror(errno) + "; nothing was restored");
      return kFailed;
    }
    (void)::chmod(dir.c_str(), 0755);
    folder.release();
  } else {
    // Names already moved, so that a failure halfway can take them out again. The files not yet
    // moved go with the private folder when it is destroyed.
    std::vector<std::string> moved;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      if (std::rename(entry.path().c_str(), (dir + "/" + name).c_str()) != 0) {
        say("cannot write " + dir + "/" + name + ": " + std::strerror(errno) + "; nothing was restored");
        for (const std::string& m : moved) ::unlink((dir + "/" + m).c_str());
        return kFailed;
      }
      moved.push_back(name);
    }
  }
  // The folder is synced for the names of the files in it, and its parent for the name of the
  // folder itself.
  sync_folder(dir);
  sync_folder(parent.string());
  std::printf("varnholt-setup: the ledger of %s is restored in %s\n", archive.c_str(), dir.c_str());
  return kDone;
}

}  // namespace setup
