// The standard descriptors of a program that uses the table library.
//
// A process started with descriptor 0, 1 or 2 closed would give that number to the next file
// it opens: a table opened on descriptor 1 takes a report written to standard output, one on
// descriptor 2 the error lines. Every program and tool calls open_standard_descriptors()
// first thing in main, before it opens anything, and says itself what it makes of a
// standard output that was closed (a tool whose output cannot be written ends with status 1).
// The library keeps its own files off those numbers too (file_io.h), as a second guard.
#pragma once

namespace dbase {

// Which of the standard descriptors were closed when open_standard_descriptors() was called.
struct ClosedDescriptors {
  bool input = false, output = false, error = false;
  bool any() const { return input || output || error; }
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (for reading on 0, for
// writing on 1 and 2) and says which were. One that cannot be opened stays closed.
ClosedDescriptors open_standard_descriptors();

}  // namespace dbase
