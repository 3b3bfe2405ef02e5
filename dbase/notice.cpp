/*
 * Holds the one handler that set_notice_handler replaces and report_notice calls.
 */
#include "dbase/notice.h"

#include <cstdio>
#include <utility>

namespace dbase {
namespace {

void default_handler(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
}

// Built on first use, so even a notice during static initialization finds a handler.
NoticeHandler& handler() {
  static NoticeHandler h = default_handler;
  return h;
}

}  // namespace

// Never stores an empty function, which would throw std::bad_function_call when called.
void set_notice_handler(NoticeHandler h) { handler() = h ? std::move(h) : NoticeHandler(default_handler); }

void report_notice(const std::vector<std::string>& lines) { handler()(lines); }

}  // namespace dbase
