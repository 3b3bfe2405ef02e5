// The printer: report bytes sent unchanged to where the environment setting VARNHOLT_PRINTER
// says, a path or a command.
//
//   VARNHOLT_PRINTER unset or empty   PRN.TXT in the current directory, appended to
//   VARNHOLT_PRINTER=/dev/usb/lp0     that path (a device or a file), appended to, made if missing
//   VARNHOLT_PRINTER='|lp -o raw'     the command after the '|', run by /bin/sh with the bytes on
//                                     its standard input and its own output thrown away
//
// Nothing is translated: every byte written reaches the destination as it stands. A stream
// is opened once per report, written in pieces and closed; the bytes of one report are
// never mixed with another's. Every failure is kept (what failed and the system's reason) and
// reported by the call's result, so the caller can tell the user; nothing is shown here.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform {

class PrinterStream {
 public:
  PrinterStream() = default;
  ~PrinterStream();  // closes, ignoring the result
  PrinterStream(const PrinterStream&) = delete;
  PrinterStream& operator=(const PrinterStream&) = delete;

  // The destination as VARNHOLT_PRINTER names it now: "PRN.TXT", a path, or "|command".
  static std::string configured_destination();

  // Opens `destination` (as configured_destination gives it). False when it cannot be opened:
  // a path that cannot be created or written, an empty command, a command that cannot start.
  bool open(const std::string& destination);
  bool open() { return open(configured_destination()); }

  // Writes all of the bytes. False when they could not all be written (then and on every later
  // call: the first failure is the one kept).
  bool write(const char* data, std::size_t size);

  // Closes the file, or closes the command's input and waits for it. False when a write had
  // failed, closing failed, or the command did not end with status 0.
  bool close();

  bool is_open() const { return fd_ >= 0; }
  bool failed() const { return failed_; }
  const std::string& destination() const { return destination_; }
  // Why the first failure happened: the system's text ("No space left on device"), or
  // "the command ended with status 3".
  const std::string& reason() const { return reason_; }

 private:
  bool fail(const std::string& reason);

  std::string destination_;
  std::string reason_;
  int fd_ = -1;
  pid_t child_ = -1;  // the command, while one runs
  bool failed_ = false;
  bool broken_pipe_ = false;  // the first failure was a write to a command that had gone
  // A command that ends early must not end the program with SIGPIPE: it is ignored while
  // the command runs, and the program's own disposition is put back at close.
  bool sigpipe_saved_ = false;
  struct sigaction old_sigpipe_ {};
};

}  // namespace platform
