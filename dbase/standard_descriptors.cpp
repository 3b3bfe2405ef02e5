#include "dbase/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace dbase {
namespace {

bool is_closed(int fd) { return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// Opens /dev/null on fd, which is closed; the lowest free number is fd itself unless a lower
// one is closed too, which the caller has filled first.
void fill(int fd, int flags) {
  const int opened = ::open("/dev/null", flags | O_NOCTTY);
  if (opened < 0 || opened == fd) return;
  ::dup2(opened, fd);
  ::close(opened);
}

}  // namespace

ClosedDescriptors open_standard_descriptors() {
  ClosedDescriptors closed;
  closed.input = is_closed(STDIN_FILENO);
  closed.output = is_closed(STDOUT_FILENO);
  closed.error = is_closed(STDERR_FILENO);
  if (closed.input) fill(STDIN_FILENO, O_RDONLY);
  if (closed.output) fill(STDOUT_FILENO, O_WRONLY);
  if (closed.error) fill(STDERR_FILENO, O_WRONLY);
  return closed;
}

}  // namespace dbase
