// Notices: what the library must tell the user beyond its numbered errors: a pack that a
// crash cut short, finished or undone at the next opening; a pack refused because the table's
// file holds more records than its header counts.
//
// The installed handler shows the lines; the default writes them to standard error, one a
// line, which is where a tool's user reads them. core shows them in a message box. The
// handler must not call back into the library.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dbase {

using NoticeHandler = std::function<void(const std::vector<std::string>& lines)>;

// Installs a handler; an empty function restores the default (standard error).
void set_notice_handler(NoticeHandler handler);

void report_notice(const std::vector<std::string>& lines);

}  // namespace dbase
