// varnholt-export DIR --format csv|journal [--periods FROM-TO] [--cash-books FROM-TO] [-o FILE] [--wait]
//
// Writes the items of the ledger in DIR for the programs users and their accountants already
// use: a spreadsheet file (csv: a header row and one row per item, RFC 4180, UTF-8) or a
// plain-text accounting journal (journal: one transaction per item, in GBP, that balances).
// Items marked deleted are left out and counted on standard error. The ledger is opened as
// the program opens it, read only, under its whole-file locks (tools/tool_conventions.h).
// With -o the file is written beside FILE under another name and renamed over it once whole,
// so that a failed export leaves FILE as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/export/export_items.h"
#include "tools/tool_conventions.h"

namespace {

// Where the export goes: standard output, or a file made whole before it takes FILE's name.
class Destination {
 public:
  explicit Destination(std::string path) : path_(std::move(path)) {}
  ~Destination() {
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) {
      ::close(fd_);
      ::unlink(temp_.c_str());
    }
  }
  // False with the reason in errno.
  bool open() {
    if (path_.empty()) {
      fd_ = STDOUT_FILENO;
      return true;
    }
    temp_ = path_ + ".partial-XXXXXX";
    fd_ = mkstemp(temp_.data());
    // mkstemp makes it for its owner only; the file gets what any new file of the user gets.
    const mode_t mask = umask(0);
    umask(mask);
    if (fd_ >= 0) (void)fchmod(fd_, 0666 & ~mask);
    return fd_ >= 0;
  }
  bool write(const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;
        return false;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    return true;
  }
  // The file synced and renamed into place.
  bool finish() {
    if (fd_ == STDOUT_FILENO) return true;
    const bool done = fsync(fd_) == 0 && ::close(fd_) == 0;
    fd_ = -1;
    if (done && std::rename(temp_.c_str(), path_.c_str()) == 0) return true;
    const int why = errno;
    ::unlink(temp_.c_str());
    errno = why;
    return false;
  }
  const std::string& shown() const { return path_; }

 private:
  std::string path_, temp_;
  int fd_ = -1;
};

constexpr std::size_t kChunk = 1 << 20;

}  // namespace

int main(int argc, char** argv) {
  tools::start_process();
  tools::Command cmd("varnholt-export",
                     "writes the items of the ledger in DIR as a spreadsheet file (csv) or as a plain-text "
                     "accounting journal (journal)");
  std::string format, output;
  std::optional<tools::Range> periods, cash_books;
  cmd.cli()
      .add_option("--format", format, "csv: one row per item; journal: one transaction per item")
      ->required()
      ->check(CLI::IsMember({"csv", "journal"}))
      ->type_name("csv|journal");
  tools::add_range_option(cmd.cli(), "--periods", &periods, 99, "only the items of these accounting periods");
  tools::add_range_option(cmd.cli(), "--cash-books", &cash_books, 99, "only the items of these cash books");
  cmd.cli().add_option("-o,--output", output, "write FILE (made whole, then renamed into place) instead of standard output")
      ->type_name("FILE");
  if (const std::optional<int> end = cmd.parse(argc, argv)) return *end;
  // The ledger is opened from inside its folder: FILE is named from where the tool started.
  if (!output.empty()) output = std::filesystem::absolute(output).string();

  Destination to(output);
  if (const int status = tools::open_ledger(cmd, tools::LedgerAccess::kReadOnly); status != tools::kExitDone)
    return status;
  if (!to.open()) {
    cmd.error("cannot write %s: %s", to.shown().c_str(), std::strerror(errno));
    tools::close_ledger();
    return tools::kExitFailed;
  }
  const bool csv = format == "csv";
  std::string buffer;
  buffer.reserve(kChunk + 4096);
  if (csv) exporting::append_csv_header(buffer);
  bool written = true;
  exporting::Walked walked;
  const bool read = exporting::walk_items(
      {periods, cash_books},
      [&](const exporting::Item& item) {
        if (csv) {
          exporting::append_csv_row(buffer, item);
        } else {
          exporting::append_journal_entry(buffer, item);
        }
        if (buffer.size() >= kChunk) {
          written = to.write(buffer);
          buffer.clear();
        }
        return written;
      },
      &walked);
  if (written && read) written = to.write(buffer);
  const int why = errno;
  const int closed = tools::close_ledger();
  if (!read || closed != tools::kExitDone) {
    cmd.error("the ledger could not be read; %s", output.empty() ? "the output is not whole" : "nothing was written");
    return tools::kExitFailed;
  }
  if (!written || !to.finish()) {
    cmd.error("cannot write %s: %s", output.empty() ? "standard output" : to.shown().c_str(),
              std::strerror(written ? errno : why));
    return tools::kExitFailed;
  }
  if (walked.deleted > 0)
    cmd.error("%ld %s marked deleted %s left out", walked.deleted, walked.deleted == 1 ? "item" : "items",
              walked.deleted == 1 ? "was" : "were");
  return tools::kExitDone;
}
